// The measurement windows' answer decoders over one received frame of any
// length. Whatever an earlier frame left behind it, the decoded values are
// the same, and a frame shorter than its answer decodes to nothing.
//
// Input: the choice byte (fuzz_support.h: which answer, and whether its check
// bytes are made right), a byte whose bit 0 then leaves the frame one byte
// short, four bytes of ranges and ratios, then the frame.

#include <array>
#include <cstring>

#include "fuzz_support.h"
#include "measure/measure_answers.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

namespace ref = reference;
using measure::Request;

constexpr std::array<Request, 9> kRequests{
    Request::Measure1,        Request::Energy1,     Request::Scale3,
    Request::Measure3,        Request::Energy3,     Request::AsciiMeasure,
    Request::AsciiPhasePower, Request::AsciiEnergy, Request::ReadAll,
};

// Makes the check bytes of a frame of the answer's length right.
void Fix(RxBuffer& b, Request request) {
  const std::size_t len = static_cast<std::size_t>(measure::NeededLength(request));
  switch (request) {
    case Request::AsciiMeasure:
    case Request::AsciiPhasePower:
      return;  // unchecked
    case Request::AsciiEnergy: {
      const auto sum = ref::HexText(ref::Sum(b, 0, 16));
      b[17] = sum[0];
      b[18] = sum[1];
      return;
    }
    case Request::ReadAll:
      b[43] = ref::Sum(b, 2, 42);
      b[44] = 0x0D;
      return;
    default: {
      const std::uint16_t crc = ref::Crc16(std::span(b).first(len - 2));
      b[len - 2] = static_cast<std::uint8_t>(crc & 0xFF);
      b[len - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
  }
}

// Bit for bit, so that two equal NaNs count as equal.
bool Same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const std::optional<measure::Decoded>& a, const std::optional<measure::Decoded>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->readings.size() != b->readings.size()) return false;
  for (std::size_t i = 0; i < a->readings.size(); ++i)
    if (a->readings[i].box != b->readings[i].box ||
        !Same(a->readings[i].value, b->readings[i].value))
      return false;
  if (a->energy.has_value() != b->energy.has_value()) return false;
  if (a->energy && !(Same(a->energy->fwd, b->energy->fwd) && Same(a->energy->rev, b->energy->rev) &&
                     Same(a->energy->total, b->energy->total)))
    return false;
  if (a->scale.has_value() != b->scale.has_value()) return false;
  return !a->scale ||
         (a->scale->vRange == b->scale->vRange && a->scale->iRange == b->scale->iRange &&
          a->scale->vRatio == b->scale->vRatio && a->scale->iRatio == b->scale->iRatio);
}

}  // namespace

void Run(Input& in) {
  const Choice choice = ChooseAnswer(in, kRequests.size());
  const bool shortOfIt = (in.byte() & 1) != 0;
  measure::Scale scale;
  scale.VR = 1 + in.byte();
  scale.IR = (1 + in.byte()) / 10.0;
  scale.VK = 1 + in.byte() * 4;
  scale.IK = 1 + in.byte() * 8;
  const auto frame = in.rest();
  const Request request = kRequests[choice.pick];
  const auto needed = static_cast<std::size_t>(measure::NeededLength(request));

  Received r = Receive(frame, frame);
  if (choice.fix) {
    Fix(*r.buf, request);
    r.len = shortOfIt ? std::min(r.len, needed - 1) : std::max(r.len, needed);
  }
  const auto len = static_cast<std::int32_t>(r.len);
  const auto decoded = measure::DecodeAnswer(request, *r.buf, len, scale);
  if (r.len < needed) FUZZ_EXPECT(!decoded.has_value());
  if (choice.fix && !shortOfIt && request != Request::AsciiMeasure &&
      request != Request::AsciiPhasePower)
    FUZZ_EXPECT(decoded.has_value());
  for (std::size_t p = 0; p + 7 <= r.len && p < 64; p += 7)
    static_cast<void>(measure::AsciiFieldShaped(*r.buf, p));

  // The frame as it now stands, on other remains of earlier frames: every
  // decoder gives what it gave before.
  const Bytes held(r.buf->begin(), r.buf->begin() + len);
  std::array<std::optional<measure::Decoded>, kRequests.size()> before;
  for (std::size_t i = 0; i < kRequests.size(); ++i)
    before[i] = measure::DecodeAnswer(kRequests[i], *r.buf, len, scale);
  const std::uint8_t ones[] = {0xFF};
  const Received again = Receive(held, ones);
  for (std::size_t i = 0; i < kRequests.size(); ++i)
    FUZZ_EXPECT(Same(before[i], measure::DecodeAnswer(kRequests[i], *again.buf, len, scale)));
}

}  // namespace km52t::fuzz
