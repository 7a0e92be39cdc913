#pragma once
// Physical values into the raw fields of the answers: the inverse of the
// windows' decoding rules. A reading travels as a fraction of its full scale
// in ten-thousandths; each protocol has its own sign rule.

#include <cstdint>
#include <string>

namespace sim::raw {

// value / fullScale; 0 for a scale that is not positive.
double Fraction(double value, double fullScale);
// fraction x 10000, rounded half away from zero, within -1e9..1e9.
long Counts(double fraction);

// 0..65535; out-of-range counts are clamped.
std::uint16_t AsUnsigned(long counts);
// MODBUS ones' complement: -n is 65535 - n, so that 65535 - raw decodes back to n.
// Clamped to -32767..32767.
std::uint16_t AsOnesComplement(long counts);
// Hexadecimal protocol sign and magnitude: -n is 0x8000 | n. Clamped to -32767..32767.
std::uint16_t AsSignMagnitude(long counts);

// ASCII reading of a fraction: sign, digit, point, four digits ("+0.8800").
// Clamped to -9.9999..9.9999; a value that rounds to zero carries "+".
std::string AsciiReading(double fraction);
// Eight upper-case hex digits, most significant first.
std::string Hex8(std::uint32_t count);
// Two upper-case hex digits.
std::string Hex2(std::uint8_t v);

}  // namespace sim::raw
