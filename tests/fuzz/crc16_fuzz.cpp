// CRC-16/MODBUS: the running register, the range and whole-request forms over
// an exact-size buffer, and the check at a position of the receive buffer.
// Input: the last index of the range, then the bytes.

#include "fuzz_support.h"
#include "link/crc16.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {

void Run(Input& in) {
  const std::uint8_t n = in.byte();
  const Bytes bytes = Exact(in.rest());

  const std::uint16_t whole = reference::Crc16(bytes);
  const CrcResult all = CrcOf(bytes);
  FUZZ_EXPECT(all.hi == (whole >> 8) && all.lo == (whole & 0xFF));

  // The shared register, left dirty by the last caller, is reset by the range form.
  Crc16 shared;
  shared.CrcByte(n);
  const std::size_t first = std::min<std::size_t>(std::size_t{n} + 1, bytes.size());
  const std::uint16_t part = reference::Crc16(std::span(bytes).first(first));
  const CrcResult range = CrcRange(shared, bytes, n);
  FUZZ_EXPECT(range.hi == (part >> 8) && range.lo == (part & 0xFF));
  FUZZ_EXPECT(shared.CrcHi == range.hi && shared.CrcLo == range.lo);

  // Byte by byte after CrcInit, the last result is the whole checksum.
  shared.CrcInit();
  CrcResult last{0xFF, 0xFF};
  for (std::uint8_t b : bytes) last = shared.CrcByte(b);
  FUZZ_EXPECT(last == all);

  Bytes sealed = bytes;
  AppendCrc(sealed);
  FUZZ_EXPECT(sealed.size() == bytes.size() + 2);
  FUZZ_EXPECT(sealed[bytes.size()] == all.lo && sealed[bytes.size() + 1] == all.hi);

  const Received r = Receive(sealed);
  FUZZ_EXPECT(CrcMatches(*r.buf, n) == reference::CrcAt(r.bytes(), n));
  if (!bytes.empty() && bytes.size() <= 256)
    FUZZ_EXPECT(CrcMatches(*r.buf, static_cast<std::uint8_t>(bytes.size() - 1)));
}

}  // namespace km52t::fuzz
