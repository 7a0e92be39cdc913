#pragma once
// CRC-16/MODBUS: initial FFFF, reflected polynomial A001, no final XOR.

#include <cstdint>
#include <span>

#include "link/bytes.h"

namespace km52t {

// Checksum bytes, high byte first as the routines give them; on the wire the
// low byte goes first.
struct CrcResult {
  std::uint8_t hi = 0xFF;
  std::uint8_t lo = 0xFF;
  friend bool operator==(const CrcResult&, const CrcResult&) = default;
};

// The running register. One lives in ProgramState and is shared by every caller;
// each computation runs from reset to result inside one handler.
class Crc16 {
 public:
  void CrcInit();
  // Adds one byte and returns the checksum of every byte since the last reset.
  CrcResult CrcByte(std::uint8_t d);

  std::uint8_t CrcLo = 0xFF;
  std::uint8_t CrcHi = 0xFF;

 private:
  std::uint8_t polyHi_ = 0xA0;
  std::uint8_t polyLo_ = 0x01;
};

// Checksum of buf[0..n] inclusive (n + 1 bytes), resetting the register first.
// Never reads past the end of buf.
CrcResult CrcRange(Crc16& crc, std::span<const std::uint8_t> buf, std::uint8_t n);

// Checksum of a whole request, with a register of its own.
CrcResult CrcOf(std::span<const std::uint8_t> bytes);

// Appends the CRC of everything in frame, low byte first.
void AppendCrc(Bytes& frame);

// True when buf[n+1] is the low and buf[n+2] the high byte of the CRC of buf[0..n].
bool CrcMatches(const RxBuffer& buf, std::uint8_t n);

}  // namespace km52t
