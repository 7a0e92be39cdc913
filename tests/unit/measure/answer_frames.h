#pragma once
// Answers of the poll cycle built by hand, laid into a receive buffer.

#include <string>

#include "link/bytes.h"
#include "link/crc16.h"
#include "link/hex_frames.h"
#include "measure/measure_answers.h"
#include "shared/number_format.h"
#include "unit/core/test_bytes.h"

namespace km52t::testing {

struct Frame {
  RxBuffer buf{};
  std::int32_t len = 0;
};

inline Frame Lay(const Bytes& bytes) {
  Frame f;
  for (std::size_t i = 0; i < bytes.size(); ++i) f.buf[i] = bytes[i];
  f.len = static_cast<std::int32_t>(bytes.size());
  return f;
}

// Address 01, function 03, byte count, the registers, CRC.
inline Bytes ModbusAnswer(const std::vector<std::uint16_t>& regs) {
  Bytes b{0x01, 0x03, static_cast<std::uint8_t>(2 * regs.size())};
  for (std::uint16_t r : regs) {
    b.push_back(static_cast<std::uint8_t>(r >> 8));
    b.push_back(static_cast<std::uint8_t>(r & 0xFF));
  }
  AppendCrc(b);
  return b;
}

// 4C 57 01 30 0E, 19 fields of 16 bits (the two counters as two each),
// HexSum, 0D.
inline Bytes ReadAllAnswer(const std::vector<std::uint16_t>& words) {
  Bytes b{0x4C, 0x57, 0x01, 0x30, 0x0E};
  for (std::uint16_t w : words) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
  }
  b.push_back(hexp::HexSum(b, 2, b.size() - 1));
  b.push_back(0x0D);
  return b;
}

inline std::string Shown(double v) {
  return FormatReading(v);
}

}  // namespace km52t::testing
