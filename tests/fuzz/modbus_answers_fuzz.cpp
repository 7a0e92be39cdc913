// MODBUS answers: every check and field reader over one received frame.
// Input: the choice byte (fuzz_support.h), a byte that picks what earlier
// frames left in the buffer, then the frame.

#include <array>

#include "fuzz_support.h"
#include "link/modbus_frames.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

namespace ref = reference;
using modbus::ParamsAnswer;

struct Answer {
  std::size_t n;  // CRC over b0..bn, at b(n+1), b(n+2)
  Check (*check)(const RxBuffer&);
  bool echo = false;  // b1..b5 echo the request
};
constexpr std::array<std::uint8_t, 5> kClearEcho{0x10, 0x00, 0x0C, 0x00, 0x08};
constexpr std::array<Answer, 10> kAnswers{{
    {4, modbus::CheckReadModel},
    {16, modbus::CheckReadScale},
    {22, [](const RxBuffer& b) { return modbus::CheckReadMeasure(Model::T6512K, b); }},
    {36, [](const RxBuffer& b) { return modbus::CheckReadMeasure(Model::T6534K, b); }},
    {18, [](const RxBuffer& b) { return modbus::CheckReadEnergy(Model::T6512K, b); }},
    {10, [](const RxBuffer& b) { return modbus::CheckReadEnergy(Model::T6534K, b); }},
    {12, [](const RxBuffer& b) { return modbus::CheckReadParams(Model::T6512K, b); }},
    {20, [](const RxBuffer& b) { return modbus::CheckReadParams(Model::T6534K, b); }},
    {5, modbus::CheckWriteParams},
    {5, [](const RxBuffer& b) { return modbus::CheckClearEnergy(b, b[0]); }, true},
}};

// Writes the echo where the answer has one and the CRC of b0..bn after it, low
// byte first, and makes the frame long enough to hold them.
void FixCrc(Received& r, const Answer& a) {
  const std::size_t n = a.n;
  if (a.echo) std::copy(kClearEcho.begin(), kClearEcho.end(), r.buf->begin() + 1);
  const std::uint16_t crc = ref::Crc16(r.bytes().first(n + 1));
  (*r.buf)[n + 1] = static_cast<std::uint8_t>(crc & 0xFF);
  (*r.buf)[n + 2] = static_cast<std::uint8_t>(crc >> 8);
  r.len = std::max(r.len, n + 3);
}

void CheckAnswers(const Received& r, const Choice& choice) {
  const RxBuffer& b = *r.buf;
  const auto bytes = r.bytes();
  for (std::size_t i = 0; i < kAnswers.size() - 1; ++i) {
    const Check expected = ref::CrcAt(bytes, kAnswers[i].n) ? Check::Ok : Check::BadCrc;
    FUZZ_EXPECT(kAnswers[i].check(b) == expected);
  }
  const std::uint8_t addr = b[1] ^ b[2];  // some address, often not the answer's
  const Check clear = modbus::CheckClearEnergy(b, addr);
  if (!ref::CrcAt(bytes, 5))
    FUZZ_EXPECT(clear == Check::BadCrc);
  else if (b[0] != addr || !std::equal(kClearEcho.begin(), kClearEcho.end(), b.begin() + 1))
    FUZZ_EXPECT(clear == Check::BadEcho);
  else
    FUZZ_EXPECT(clear == Check::Ok);

  if (choice.fix) FUZZ_EXPECT(kAnswers[choice.pick].check(b) == Check::Ok);
}

void ReadFields(const Received& r, Input& in) {
  const RxBuffer& b = *r.buf;
  const auto bytes = r.bytes();

  const modbus::ModelAnswer model = modbus::ReadModelFields(b);
  FUZZ_EXPECT(model.address == b[0] && model.model == ref::U16(bytes, 3));
  const modbus::ScaleAnswer scale = modbus::ReadScaleFields(b);
  FUZZ_EXPECT(scale.vRange == ref::U16(bytes, 7) && scale.iRange == ref::U16(bytes, 9));
  FUZZ_EXPECT(scale.vRatio == ref::U16(bytes, 13) && scale.iRatio == ref::U16(bytes, 15));
  const modbus::EnergyAnswer energy = modbus::ReadEnergyFields(b);
  FUZZ_EXPECT(energy.forward == ref::U32(bytes, 3) && energy.reverse == ref::U32(bytes, 7));

  const ParamsAnswer p1 = modbus::ReadParamsFields(Model::T6512K, b);
  FUZZ_EXPECT(p1.address == b[3] && p1.baudCode == (b[4] & 7));
  FUZZ_EXPECT(p1.vRatio == ref::U16(bytes, 5) && p1.iRatio == ref::U16(bytes, 7));
  FUZZ_EXPECT(p1.autoUpload == ref::U16(bytes, 11));
  const ParamsAnswer p3 = modbus::ReadParamsFields(Model::T6534K, b);
  FUZZ_EXPECT(p3.address == b[0] && p3.baudCode == (b[12] & 7));
  FUZZ_EXPECT(p3.vRange == ref::U16(bytes, 7) && p3.iRange == ref::U16(bytes, 9));
  FUZZ_EXPECT(p3.vRatio == ref::U16(bytes, 13) && p3.iRatio == ref::U16(bytes, 15));

  // The plain readers anywhere, also at and past the buffer's end.
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t where = in.byte();
    std::size_t i = where;
    if (where & 0x80) i = kRxBufSize - (where & 0x0F);
    if ((where & 0xC0) == 0xC0) i = SIZE_MAX - (where & 0x07);
    FUZZ_EXPECT(modbus::U16(b, i) == ref::U16(bytes, i));
    FUZZ_EXPECT(modbus::U32(b, i) == ref::U32(bytes, i));
  }
}

}  // namespace

void Run(Input& in) {
  const Choice choice = ChooseAnswer(in, kAnswers.size());
  const std::uint8_t tail = in.byte();
  const auto readers = in.take(4);
  const auto frame = in.rest();
  // What earlier frames left: nothing, all ones, or this frame over again.
  const std::uint8_t ones[] = {0xFF};
  Received r = Receive(frame, tail % 3 == 0   ? std::span<const std::uint8_t>{}
                              : tail % 3 == 1 ? std::span<const std::uint8_t>(ones)
                                              : frame);
  if (choice.fix) FixCrc(r, kAnswers[choice.pick]);
  CheckAnswers(r, choice);
  Input readAt(readers.data(), readers.size());
  ReadFields(r, readAt);
}

}  // namespace km52t::fuzz
