/*
 * Turns physical readings into raw answer fields in three steps. Fraction scales a reading by its
 * full scale, Counts turns that fraction into rounded ten-thousandths, and an As function or a
 * text formatter clamps the counts into one protocol's field.
 */
#include "sim/lib/raw_fields.h"

#include <algorithm>
#include <cmath>

namespace sim::raw {

namespace {

constexpr long kSignedLimit = 32767;

char HexDigit(unsigned v) {
  return "0123456789ABCDEF"[v & 0x0F];
}

}  // namespace

double Fraction(double value, double fullScale) {
  return fullScale > 0 ? value / fullScale : 0.0;
}

long Counts(double fraction) {
  // No field holds more than 65535 counts; bounding first keeps a value far
  // beyond full scale (given on the command line) from overflowing lround.
  return std::lround(std::clamp(fraction * 10000.0, -1e9, 1e9));
}

std::uint16_t AsUnsigned(long counts) {
  return static_cast<std::uint16_t>(std::clamp(counts, 0L, 65535L));
}

std::uint16_t AsOnesComplement(long counts) {
  const long n = std::clamp(counts, -kSignedLimit, kSignedLimit);
  // For example, -100 counts gives 65435.
  return static_cast<std::uint16_t>(n < 0 ? 65535 + n : n);
}

std::uint16_t AsSignMagnitude(long counts) {
  const long n = std::clamp(counts, -kSignedLimit, kSignedLimit);
  // For example, -100 counts gives 0x8064.
  return static_cast<std::uint16_t>(n < 0 ? 0x8000 | -n : n);
}

std::string AsciiReading(double fraction) {
  // Magnitudes are capped at 99999, so the text never reads more than 9.9999.
  const long n = std::min(std::lround(std::fabs(fraction) * 10000.0), 99999L);
  std::string s(7, '0');
  // The n check keeps a tiny negative value from printing as "-0.0000".
  s[0] = (fraction < 0 && n != 0) ? '-' : '+';
  s[1] = static_cast<char>('0' + n / 10000);
  s[2] = '.';
  long rest = n % 10000;
  for (int i = 6; i >= 3; --i, rest /= 10)
    s[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
  return s;
}

std::string Hex8(std::uint32_t count) {
  std::string s(8, '0');
  // Digits are filled from the right, one nibble at a time: 0x1A gives "0000001A".
  for (int i = 7; i >= 0; --i, count >>= 4) s[static_cast<std::size_t>(i)] = HexDigit(count);
  return s;
}

std::string Hex2(std::uint8_t v) {
  return {HexDigit(v >> 4u), HexDigit(v)};
}

}  // namespace sim::raw
