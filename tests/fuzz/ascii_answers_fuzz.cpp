// ASCII protocol answers: AsciiSum over an exact-size buffer, the two answer
// checks, and the number decoders at any position of one received frame.
// Input: the choice byte (fuzz_support.h), the AsciiSum count, four positions,
// then the frame.

#include <array>

#include "fuzz_support.h"
#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

namespace ref = reference;

// The digit rule written out: "0".."9" give 0..9, any other code code - 55.
int DigitValue(std::uint8_t c) {
  return c >= '0' && c <= '9' ? c - '0' : c - 55;
}

std::array<std::uint8_t, 2> EnergySum(const Received& r) {
  return ref::HexText(ref::Sum(r.bytes(), 0, 16));
}

void Fix(Received& r, unsigned pick) {
  RxBuffer& b = *r.buf;
  if (pick == 0) {
    b[0] = ascii::kAnswerLead;
    r.len = std::max<std::size_t>(r.len, 1);
  } else {
    const auto sum = EnergySum(r);
    b[17] = sum[0];
    b[18] = sum[1];
    r.len = std::max<std::size_t>(r.len, 19);
  }
}

void Decode(const Received& r, std::uint8_t p, std::size_t anywhere) {
  const RxBuffer& b = *r.buf;
  double count = 0;
  for (int k = 0; k < 8; ++k) count = count * 16 + DigitValue(b[p + k]);
  FUZZ_EXPECT(Hex8ToDbl(b, p) == count);

  // Sign, digit, point, four digits; the point and the digits are not tested.
  const auto d = [&](int k) { return b[p + k] - 48; };
  const double value = (d(1) * 10000 + d(3) * 1000 + d(4) * 100 + d(5) * 10 + d(6)) / 10000.0;
  FUZZ_EXPECT(DecToSng(b, p) == (b[p] == '+' ? value : -value));

  const auto digit = [](std::uint8_t c) { return c < '0' ? 0 : DigitValue(c); };
  FUZZ_EXPECT(HexToByte(b[p]) == static_cast<std::uint8_t>(digit(b[p])));
  FUZZ_EXPECT(HexToSng(b[p]) == static_cast<float>(DigitValue(b[p])));
  const auto bytes = r.bytes();
  FUZZ_EXPECT(ascii::AddressAt(b, anywhere) ==
              static_cast<std::uint8_t>(16 * digit(ref::At(bytes, anywhere)) +
                                        digit(ref::At(bytes, anywhere, 1))));
}

}  // namespace

void Run(Input& in) {
  const Choice choice = ChooseAnswer(in, 2);
  const std::uint8_t count = in.byte();
  const auto positions = in.take(4);
  const auto frame = in.rest();

  const Bytes exact = Exact(frame);
  const std::size_t n = count < 0xF0 ? count : exact.size() + (count & 0x0F);
  unsigned sum = 0;
  for (std::size_t i = 0; i < n && i < exact.size(); ++i) sum += exact[i];
  FUZZ_EXPECT(ascii::AsciiSum(exact, n) == reference::HexText(static_cast<std::uint8_t>(sum)));

  Received r = Receive(frame, frame);
  if (choice.fix) Fix(r, choice.pick);
  const RxBuffer& b = *r.buf;
  FUZZ_EXPECT(ascii::CheckReadModel(b) == (b[0] == '!' ? Check::Ok : Check::BadLead));
  const auto energySum = EnergySum(r);
  FUZZ_EXPECT(ascii::CheckReadEnergy(b) ==
              (b[17] == energySum[0] && b[18] == energySum[1] ? Check::Ok : Check::BadSum));

  for (std::uint8_t p : positions) {
    // Also the last positions of the buffer, where a field would run past it.
    const std::size_t anywhere = p < 0xF0 ? p : kRxBufSize - (p & 0x0F);
    Decode(r, p, anywhere);
  }
}

}  // namespace km52t::fuzz
