#pragma once
// What the module's raw fields mean in volts, amperes, watts and kWh: each
// reading is a fraction of its full scale, taken from the window's range and
// ratio boxes at the moment of decoding.

#include <cstdint>

namespace km52t::measure {

struct Scale {
  double VR = 250.0;  // voltage range, V
  double IR = 5.0;    // current range, A
  double VK = 1.0;    // voltage ratio
  double IK = 1.0;    // current ratio

  double K() const { return VR * VK * IR * IK; }
  // Kept in double: single precision would show a wrong last decimal.
  double volt(double f) const { return f * VR * VK; }
  double curr(double f) const { return f * IR * IK; }
  double power(double f) const { return f * K(); }
  // The three-phase totals carry a factor 3 of their own.
  double totalPower(double f) const { return f * 3 * K(); }
  // count x K / 3600 / 1000 / 3 kWh. The count is a double: the ASCII
  // answers carry it as hex digits that a damaged frame may spoil.
  double energy(double count) const { return count * K() / 10800000.0; }
};

// Raw 16-bit fields to their signed values.
// MODBUS ones' complement: FFFF is 0, 8000 is -32767.
int OnesComplement(std::uint16_t raw);
// Hexadecimal protocol sign and magnitude: 8000 is 0, FFFF is -32767.
int SignMagnitude(std::uint16_t raw);

}  // namespace km52t::measure
