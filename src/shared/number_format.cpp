#include "shared/number_format.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace km52t {

namespace {

// v in fixed notation from its 15 significant digits, without trailing zeros
// ("0.3" for 0.1 + 0.2, "125" and 38 zeros for 1.25e40). Fifteen digits drop
// the binary noise of the scaling, so that 3 / 10000 x 2.5 is the exact half
// 0.00075 it stands for. v must be finite.
std::string Fixed15(double v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  // Near the largest double fifteen digits round past it: keep all seventeen.
  double rounded = 0.0;
  if (std::from_chars(buf, res.ptr, rounded).ec != std::errc())
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));  // "-d.ddde+XX"
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find('e');
  std::string digits(1, text.front());
  digits.append(text.substr(2, e - 2));
  if (digits.find_first_not_of('0') == std::string::npos) return "0";  // also for -0
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);  // after "e+"
  if (text[e + 1] == '-') exponent = -exponent;

  // Digits before the point: exponent + 1.
  const long before = exponent + 1L;
  std::string whole, frac;
  if (before <= 0) {
    whole = "0";
    frac = std::string(static_cast<std::size_t>(-before), '0') + digits;
  } else if (before >= static_cast<long>(digits.size())) {
    whole = digits + std::string(static_cast<std::size_t>(before) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(before));
    frac = digits.substr(static_cast<std::size_t>(before));
  }
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return (negative ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

// Rounds the 15-digit decimal form of v to at most maxDecimals, half away from
// zero, and keeps at least one decimal.
std::string FormatDecimals(double v, std::size_t maxDecimals) {
  if (!std::isfinite(v)) return FormatPlain(v);
  const std::string plain = Fixed15(v);
  std::string_view text(plain);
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

std::string FormatReading(double v) {
  return FormatDecimals(v, 4);
}

std::string FormatFrequency(double v) {
  return FormatDecimals(v, 2);
}

std::string FormatPlain(double v) {
  if (std::isfinite(v)) return Fixed15(v);
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace km52t
