// Hexadecimal protocol answers: HexSum over an exact-size buffer and every
// answer check over one received frame. Input: the choice byte
// (fuzz_support.h), two bytes that bound a HexSum, then the frame.

#include <array>

#include "fuzz_support.h"
#include "link/hex_frames.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

namespace ref = reference;

struct Answer {
  std::size_t sumAt;  // HexSum of b2 .. b(sumAt - 1)
  Check (*check)(const RxBuffer&);
  bool lead = false;  // b0 b1 = 4C 57 and b3 = 20 are tested too
  bool end = false;   // b(sumAt + 1) = 0D is tested too
};
constexpr std::array<Answer, 5> kAnswers{{
    {5, hexp::CheckReadAddressDetect, true},
    {5, hexp::CheckShortAnswer},
    {43, hexp::CheckReadAllMeasure, false, true},
    {43, hexp::CheckReadAllParams},
    {8, hexp::CheckClearEnergy},
}};

void Fix(Received& r, const Answer& a) {
  RxBuffer& b = *r.buf;
  if (a.lead) {
    b[0] = hexp::kLead0;
    b[1] = hexp::kLead1;
    b[3] = hexp::CmdReadAddress;
  }
  b[a.sumAt] = ref::Sum(r.bytes(), 2, a.sumAt - 1);
  if (a.end) b[a.sumAt + 1] = hexp::kEnd;
  r.len = std::max(r.len, a.sumAt + (a.end ? 2 : 1));
}

Check Expected(const Received& r, const Answer& a) {
  const RxBuffer& b = *r.buf;
  if (a.lead && (b[0] != hexp::kLead0 || b[1] != hexp::kLead1)) return Check::BadLead;
  if (a.lead && b[3] != hexp::CmdReadAddress) return Check::BadEcho;
  if (b[a.sumAt] != ref::Sum(r.bytes(), 2, a.sumAt - 1)) return Check::BadSum;
  if (a.end && b[a.sumAt + 1] != hexp::kEnd) return Check::BadEnd;
  return Check::Ok;
}

// A bound of a HexSum: mostly inside the buffer, sometimes at or past its end.
std::size_t Bound(std::uint8_t v, std::size_t size) {
  if (v < 0xF0) return v;
  return v < 0xF8 ? size + (v & 7) : SIZE_MAX - (v & 7);
}

}  // namespace

void Run(Input& in) {
  const Choice choice = ChooseAnswer(in, kAnswers.size());
  const std::uint8_t from = in.byte();
  const std::uint8_t to = in.byte();
  const auto frame = in.rest();

  const Bytes exact = Exact(frame);
  const std::size_t f = Bound(from, exact.size()), t = Bound(to, exact.size());
  FUZZ_EXPECT(hexp::HexSum(exact, f, t) == reference::Sum(exact, f, t));

  Received r = Receive(frame, frame);
  if (choice.fix) Fix(r, kAnswers[choice.pick]);
  for (const Answer& a : kAnswers) FUZZ_EXPECT(a.check(*r.buf) == Expected(r, a));
  if (choice.fix) FUZZ_EXPECT(kAnswers[choice.pick].check(*r.buf) == Check::Ok);
}

}  // namespace km52t::fuzz
