#include "shared/number_format.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace km52t {

namespace {

// Rounds the shortest decimal form of v to at most maxDecimals, half away from
// zero, and keeps at least one decimal.
std::string FormatDecimals(float v, std::size_t maxDecimals) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  if (!std::isfinite(v)) return std::string(text);

  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));  // integer digits, then kept decimals
  std::string_view frac = point == std::string_view::npos ? "" : text.substr(point + 1);

  const std::size_t kept = frac.size() < maxDecimals ? frac.size() : maxDecimals;
  digits.append(frac.substr(0, kept));
  const bool roundUp = frac.size() > maxDecimals && frac[maxDecimals] >= '5';
  std::size_t intDigits = point == std::string_view::npos ? text.size() : point;
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++intDigits;
    } else {
      ++digits[i - 1];
    }
  }

  std::string decimals = digits.substr(intDigits);
  while (decimals.size() > 1 && decimals.back() == '0') decimals.pop_back();
  if (decimals.empty()) decimals.push_back('0');
  const std::string whole = digits.substr(0, intDigits);

  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (negative && !zero ? "-" : "") + whole + "." + decimals;
}

}  // namespace

std::string FormatReading(float v) {
  return FormatDecimals(v, 4);
}

std::string FormatFrequency(float v) {
  return FormatDecimals(v, 2);
}

std::string FormatPlain(double v) {
  char buf[400];
  if (!std::isfinite(v)) {
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
  }
  // Fifteen significant digits, so that binary noise such as
  // 0.30000000000000004 shows as 0.3.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  double rounded = 0.0;
  // Near the largest double the rounded text is out of range: keep v.
  if (std::from_chars(buf, res.ptr, rounded).ec != std::errc()) rounded = v;
  if (rounded == 0.0) return "0";  // also for -0
  res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace km52t
