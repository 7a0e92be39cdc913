/*
 * Applies the BoxRange rules to a box's text and turns box text into the whole number a write
 * sends.
 */
#include "params/param_box_rules.h"

#include <cmath>

#include "shared/decimal_text.h"
#include "shared/number_format.h"

namespace km52t::params {

std::optional<std::string> RangeFix(std::string_view text, const BoxRange& range) {
  const std::optional<double> v = ReadDecimal(text);
  std::string fixed;
  if (!v)
    fixed = range.whenEmpty;
  else if (*v > range.max)
    fixed = FormatPlain(range.max);
  else if (*v < range.min)
    fixed = range.whenBelow;
  else
    return std::nullopt;
  // A box that already holds its replacement text is not set again.
  if (fixed == text) return std::nullopt;
  return fixed;
}

unsigned WholeValue(std::string_view text) {
  const std::optional<double> v = ReadDecimal(text);
  // Zero, negatives and NaN all give 0, and values at or above the 32-bit maximum are capped.
  if (!v || !(*v > 0)) return 0;
  if (*v >= 4294967295.0) return 4294967295u;
  return static_cast<unsigned>(std::floor(*v));
}

}  // namespace km52t::params
