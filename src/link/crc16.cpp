/*
 * Computes CRC-16/MODBUS one byte at a time in a register (CrcLo, CrcHi) that CrcInit resets
 * before each checksum. CrcRange and CrcOf reset the register and feed it bytes. AppendCrc puts
 * the result on a request, low byte first. CrcMatches compares the two bytes that follow a
 * received frame with the CRC of the frame.
 */
#include "link/crc16.h"

#include <algorithm>

namespace km52t {

void Crc16::CrcInit() {
  CrcLo = 0xFF;
  CrcHi = 0xFF;
  polyHi_ = 0xA0;
  polyLo_ = 0x01;
}

CrcResult Crc16::CrcByte(std::uint8_t d) {
  CrcLo = static_cast<std::uint8_t>(CrcLo ^ d);
  // Shifts the 16-bit value right one bit across the two bytes: CrcHi's low bit moves into CrcLo's
  // top bit, and when the bit shifted out of CrcLo was 1 the polynomial is XORed in.
  for (int bit = 0; bit < 8; ++bit) {
    const std::uint8_t oldHi = CrcHi;
    const std::uint8_t oldLo = CrcLo;
    CrcHi = static_cast<std::uint8_t>(oldHi >> 1);
    CrcLo = static_cast<std::uint8_t>((oldLo >> 1) | ((oldHi & 1) ? 0x80 : 0x00));
    if (oldLo & 1) {
      CrcHi = static_cast<std::uint8_t>(CrcHi ^ polyHi_);
      CrcLo = static_cast<std::uint8_t>(CrcLo ^ polyLo_);
    }
  }
  return {CrcHi, CrcLo};
}

CrcResult CrcRange(Crc16& crc, std::span<const std::uint8_t> buf, std::uint8_t n) {
  crc.CrcInit();
  CrcResult r{crc.CrcHi, crc.CrcLo};
  // n is at most 255, so n + 1 cannot overflow; a span shorter than n + 1 bytes is summed only as
  // far as it goes.
  const std::size_t end = std::min<std::size_t>(std::size_t{n} + 1, buf.size());
  for (std::size_t i = 0; i < end; ++i) r = crc.CrcByte(buf[i]);
  return r;
}

CrcResult CrcOf(std::span<const std::uint8_t> bytes) {
  Crc16 crc;
  crc.CrcInit();
  CrcResult r{crc.CrcHi, crc.CrcLo};
  for (std::uint8_t b : bytes) r = crc.CrcByte(b);
  return r;
}

void AppendCrc(Bytes& frame) {
  const CrcResult r = CrcOf(frame);
  frame.push_back(r.lo);
  frame.push_back(r.hi);
}

bool CrcMatches(const RxBuffer& buf, std::uint8_t n) {
  // n + 2 is at most 257, well inside the buffer.
  Crc16 crc;
  const CrcResult r = CrcRange(crc, buf, n);
  return buf[std::size_t{n} + 1] == r.lo && buf[std::size_t{n} + 2] == r.hi;
}

}  // namespace km52t
