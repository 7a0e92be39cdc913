/*
 * Reads a decimal number from text: surrounding spaces, an optional sign, then only digits with at
 * most one point; any other input gives no value.
 */
#include "shared/decimal_text.h"

#include <cctype>
#include <charconv>
#include <string>

namespace km52t {

std::optional<double> ReadDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  // Only spaces are trimmed, so "- 5" fails because the space after the sign is not a digit.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits, at most one point, at least one digit; nothing else.
  int digits = 0, points = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  std::string plain(text);
  // A leading point gets a zero in front, so "-.5" reads as -0.5.
  if (plain.front() == '.') plain.insert(plain.begin(), '0');
  double value = 0.0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A parse error, such as a value too large for a double, gives no value.
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace km52t
