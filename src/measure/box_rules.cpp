/*
 * Applies a BoxRule to a box's new text. A flagged key resets the box, and a ratio box is held to
 * the range 1..max.
 */
#include "measure/box_rules.h"

#include "shared/decimal_text.h"

namespace km52t::measure {

bool BadKey(int keyAscii) {
  return keyAscii < '0' || keyAscii > '9';
}

std::optional<std::string> BoxCorrection(const BoxRule& rule, std::string_view text, bool badKey) {
  auto unless = [&](std::string_view to) -> std::optional<std::string> {
    // Nothing is returned when the box already holds the target, so the change that the correction
    // itself raises ends the loop.
    if (to == text) return std::nullopt;
    return std::string(to);
  };
  if (badKey) return unless(rule.reset);
  if (!rule.limited) return std::nullopt;
  if (text.empty()) return std::string(rule.reset);
  const double value = BoxValue(text);
  if (value > rule.max) return std::string(rule.maxText);
  // Text such as 0.5, or text that is no number (0 from BoxValue), falls back to reset. 1500 in
  // the volt-ratio box becomes 1000.
  if (value < 1) return std::string(rule.reset);
  return std::nullopt;
}

double BoxValue(std::string_view text) {
  return ReadDecimal(text).value_or(0.0);
}

}  // namespace km52t::measure
