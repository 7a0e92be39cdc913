#pragma once
// The protocols' checksums and field readers written the plain way, apart from
// the code they check: CRC-16/MODBUS on a 16-bit register, byte sums, "%02X",
// and bytes past a buffer's end reading as 0.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

namespace km52t::reference {

inline std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t r = 0xFFFF;
  for (std::uint8_t b : bytes) {
    r ^= b;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001 : r >> 1;
  }
  return r;
}

// b[i + k], or 0 past the end (also where i + k would wrap).
inline std::uint8_t At(std::span<const std::uint8_t> b, std::size_t i, std::size_t k = 0) {
  return i < b.size() && k < b.size() - i ? b[i + k] : 0;
}

// b[n+1], b[n+2] hold the CRC of b[0..n], low byte first.
inline bool CrcAt(std::span<const std::uint8_t> b, std::size_t n) {
  if (n + 2 >= b.size()) return false;
  const std::uint16_t r = Crc16(b.first(n + 1));
  return b[n + 1] == (r & 0xFF) && b[n + 2] == (r >> 8);
}

// b[from..to] added modulo 256.
inline std::uint8_t Sum(std::span<const std::uint8_t> b, std::size_t from, std::size_t to) {
  unsigned s = 0;
  for (std::size_t i = from; i <= to && i < b.size(); ++i) s += b[i];
  return static_cast<std::uint8_t>(s & 0xFF);
}

// A byte as two upper-case hex digits.
inline std::array<std::uint8_t, 2> HexText(std::uint8_t v) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", v);
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1])};
}

inline std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::uint16_t>(At(b, i) << 8 | At(b, i, 1));
}

inline std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t i) {
  return std::uint32_t{At(b, i)} << 24 | std::uint32_t{At(b, i, 1)} << 16 |
         std::uint32_t{At(b, i, 2)} << 8 | At(b, i, 3);
}

}  // namespace km52t::reference
