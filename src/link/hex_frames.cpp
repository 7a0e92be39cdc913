/*
 * Builds the hexadecimal-protocol requests and checks their answers by fixed positions in the
 * receive buffer. Frame wraps a body in the two lead bytes, a sum and the end byte. SumAt compares
 * one buffer byte with the sum of the bytes from index 2 up to the byte before it, so the lead is
 * never summed.
 */
#include "link/hex_frames.h"

#include <algorithm>

namespace km52t::hexp {

std::uint8_t HexSum(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
  if (bytes.empty()) return 0;
  // to is clamped to the last index, so only the bytes present are summed; if from lies past that
  // index the loop never runs and the sum is 0.
  const std::size_t end = std::min(to, bytes.size() - 1);
  unsigned sum = 0;
  for (std::size_t i = from; i <= end; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

namespace {

// Lead, the body, its HexSum and the end byte.
Bytes Frame(std::initializer_list<std::uint8_t> body) {
  Bytes f;
  f.reserve(body.size() + 4);
  f.push_back(kLead0);
  f.push_back(kLead1);
  for (std::uint8_t b : body) f.push_back(b);
  // Sums the address, command and data only; for ReadAddress(1) the body 01 20 00 gives 0x21.
  f.push_back(HexSum(f, 2, f.size() - 1));
  f.push_back(kEnd);
  return f;
}

Check SumAt(const RxBuffer& b, std::size_t sumIndex) {
  return b[sumIndex] == HexSum(b, 2, sumIndex - 1) ? Check::Ok : Check::BadSum;
}

}  // namespace

Bytes ReadAddress(std::uint8_t addr) {
  return Frame({addr, CmdReadAddress, 0x00});
}

Bytes SetAddress(std::uint8_t addr, std::uint8_t newAddr) {
  return Frame({addr, CmdSetAddress, newAddr});
}

Bytes SetBaud(std::uint8_t newAddr, std::uint8_t baudCode) {
  return Frame({newAddr, CmdSetBaud, baudCode});
}

Bytes ReadAll(std::uint8_t addr) {
  return Frame({addr, CmdReadAll, 0x0E});
}

Bytes ClearEnergy(std::uint8_t addr) {
  return Frame({addr, CmdClearEnergy, 0x00, 0x00, 0x00, 0x00});
}

Check CheckReadAddressDetect(const RxBuffer& b) {
  if (b[0] != kLead0 || b[1] != kLead1) return Check::BadLead;
  if (b[3] != CmdReadAddress) return Check::BadEcho;
  return SumAt(b, 5);
}

Check CheckShortAnswer(const RxBuffer& b) {
  return SumAt(b, 5);
}

Check CheckReadAllMeasure(const RxBuffer& b) {
  const Check sum = SumAt(b, 43);
  if (sum != Check::Ok) return sum;
  // The sum is tested first, so a frame whose sum and end byte are both wrong reports BadSum.
  return b[44] == kEnd ? Check::Ok : Check::BadEnd;
}

Check CheckReadAllParams(const RxBuffer& b) {
  return SumAt(b, 43);
}

Check CheckClearEnergy(const RxBuffer& b) {
  // Six bytes at indexes 2 to 7 come before the sum at index 8, as in the request.
  return SumAt(b, 8);
}

}  // namespace km52t::hexp
