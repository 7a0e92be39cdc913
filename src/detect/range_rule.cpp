/*
 * Turns the text of a search range box into the text it must be corrected to and into a whole
 * address, both read through ReadDecimal and kept within 0..255.
 */
#include "detect/range_rule.h"

#include <algorithm>
#include <cmath>

#include "shared/decimal_text.h"

namespace km52t {

std::optional<std::string> RangeCorrection(std::string_view text) {
  if (text.empty()) return std::string("0");
  const auto value = ReadDecimal(text);
  if (!value) return std::string("255");
  if (*value > 0 && *value < 256) return std::nullopt;
  const std::string fixed = *value <= 0 ? "0" : "255";
  if (text == fixed) return std::nullopt;
  return fixed;
}

int RangeAddress(std::string_view text) {
  const auto value = ReadDecimal(text);
  if (!value) return 0;
  const double whole = std::nearbyint(*value);  // the default rounding is half to even
  // For example "255.7" rounds to 256 and is clamped to 255, and "2.5" gives 2.
  return static_cast<int>(std::clamp(whole, 0.0, 255.0));
}

}  // namespace km52t
