/*
 * Builds the ASCII protocol's request frames and reads parts of its answers. Frame gives the read
 * requests their shared layout; WriteParams and ClearEnergy lay out their own, ClearEnergy adding
 * an AsciiSum before the CR. HexDigit makes every hex character, and At lets AddressAt read past
 * the end as 0.
 */
#include "link/ascii_frames.h"

#include <algorithm>
#include <string_view>

#include "link/ascii_numbers.h"

namespace km52t::ascii {

namespace {

std::uint8_t HexDigit(unsigned v) {
  // Only the low four bits count, so a caller can pass addr >> 4 or a whole sum without masking.
  return static_cast<std::uint8_t>("0123456789ABCDEF"[v & 0x0F]);
}

// Lead, the address as two hex digits, the command text and CR.
Bytes Frame(char lead, std::uint8_t addr, std::string_view text) {
  Bytes f{static_cast<std::uint8_t>(lead), HexDigit(addr >> 4), HexDigit(addr)};
  for (char ch : text) f.push_back(static_cast<std::uint8_t>(ch));
  f.push_back(kCR);
  return f;
}

// Byte i + k, or 0 past the end of the buffer (also when i + k would wrap).
std::uint8_t At(const RxBuffer& b, std::size_t i, std::size_t k) {
  // Testing k against size - i, rather than i + k against size, avoids the overflow when i + k
  // wraps.
  return i < b.size() && k < b.size() - i ? b[i + k] : 0;
}

}  // namespace

std::array<std::uint8_t, 2> AsciiSum(std::span<const std::uint8_t> chars, std::size_t count) {
  unsigned sum = 0;
  const std::size_t end = std::min(count, chars.size());
  for (std::size_t i = 0; i < end; ++i) sum += chars[i];
  // Only the low byte shows: a sum of 0x2A3 gives "A3".
  return {HexDigit(sum >> 4), HexDigit(sum)};
}

Bytes ReadModel(std::uint8_t addr) {
  return Frame('$', addr, "M");
}
Bytes ReadParams(std::uint8_t addr) {
  return Frame('$', addr, "2");
}
Bytes ReadMeasure(std::uint8_t addr) {
  return Frame('#', addr, "A");
}
Bytes ReadPhasePower(std::uint8_t addr) {
  return Frame('#', addr, "P");
}
Bytes ReadEnergy(std::uint8_t addr) {
  return Frame('#', addr, "Z");
}

Bytes WriteParams(std::uint8_t addr, std::uint8_t newAddr, std::uint8_t baudCode) {
  // A rate the module has no code for goes out as the byte 00.
  const std::uint8_t b =
      baudCode >= 3 && baudCode <= 7 ? static_cast<std::uint8_t>('0' + baudCode) : 0x00;
  Bytes f{'%',
          HexDigit(addr >> 4),
          HexDigit(addr),
          HexDigit(newAddr >> 4),
          HexDigit(newAddr),
          '0',
          '0',
          '0',
          b,
          '0',
          '1',
          kCR};
  return f;
}

Bytes ClearEnergy(std::uint8_t addr) {
  Bytes f{'&', HexDigit(addr >> 4), HexDigit(addr), '+'};
  f.insert(f.end(), 8, '0');
  // The sum covers the lead, the two address digits, "+" and the eight zeros, twelve characters in
  // all.
  const auto sum = AsciiSum(f, f.size());
  f.push_back(sum[0]);
  f.push_back(sum[1]);
  f.push_back(kCR);
  return f;
}

Check CheckReadModel(const RxBuffer& b) {
  return b[0] == kAnswerLead ? Check::Ok : Check::BadLead;
}

Check CheckReadEnergy(const RxBuffer& b) {
  const auto sum = AsciiSum(b, 17);
  return b[17] == sum[0] && b[18] == sum[1] ? Check::Ok : Check::BadSum;
}

std::uint8_t AddressAt(const RxBuffer& b, std::size_t p) {
  return static_cast<std::uint8_t>(16 * HexToByte(At(b, p, 0)) + HexToByte(At(b, p, 1)));
}

}  // namespace km52t::ascii
