// The parameter windows' answer readers over one received frame of any
// length. Whatever an earlier frame left behind it, every reader gives the
// same, so nothing comes from bytes past the frame.
//
// Input: the choice byte (fuzz_support.h: which answer gets its check bytes
// made right), the address the window expects, then the frame.

#include <array>
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "params/param_answers.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

namespace ref = reference;

struct Answer {
  std::size_t len;
  enum { Crc, HexSum, AsciiSum } check;
};
constexpr std::array<Answer, 8> kAnswers{{
    {15, Answer::Crc},       // ReadParams, T6512K
    {23, Answer::Crc},       // ReadParams, T6534K
    {8, Answer::Crc},        // WriteParams, ClearEnergy
    {21, Answer::Crc},       // ReadEnergy, 8 registers
    {13, Answer::Crc},       // ReadEnergy, 4 registers
    {6, Answer::HexSum},     // ReadAddress, SetAddress, SetBaud
    {44, Answer::HexSum},    // ReadAll
    {19, Answer::AsciiSum},  // ReadEnergy
}};

void Fix(Received& r, const Answer& a) {
  RxBuffer& b = *r.buf;
  switch (a.check) {
    case Answer::Crc: {
      const std::uint16_t crc = ref::Crc16(std::span(b).first(a.len - 2));
      b[a.len - 2] = static_cast<std::uint8_t>(crc & 0xFF);
      b[a.len - 1] = static_cast<std::uint8_t>(crc >> 8);
      break;
    }
    case Answer::HexSum:
      b[a.len - 1] = ref::Sum(b, 2, a.len - 2);
      break;
    case Answer::AsciiSum: {
      const auto sum = ref::HexText(ref::Sum(b, 0, 16));
      b[17] = sum[0];
      b[18] = sum[1];
    }
  }
  r.len = std::max(r.len, a.len);
}

// Everything every reader gives, as bytes to compare.
Bytes ReadAll(const Received& r, std::uint8_t address) {
  const RxBuffer& b = *r.buf;
  const std::size_t len = r.len;
  Bytes out;
  auto put = [&](const auto& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  };
  auto putMaybe = [&](const std::optional<std::uint8_t>& v) {
    put(v.has_value());
    put(v.value_or(0));
  };
  for (Model m : {Model::T6512K, Model::T6534K}) {
    const auto p = params::ModbusParams(m, b, len);
    put(p.has_value());
    if (p) {
      put(p->address);
      put(p->baudCode);
      put(p->vRatio);
      put(p->iRatio);
      put(m == Model::T6512K ? p->autoUpload : p->vRange);
      put(m == Model::T6512K ? std::uint16_t{0} : p->iRange);
    }
    for (std::uint8_t protocol = 1; protocol <= 3; ++protocol) {
      const auto e = params::Energy(protocol, m, b, len);
      put(e.has_value());
      if (e) {
        put(e->forward);
        put(e->reverse);
        FUZZ_EXPECT(std::isfinite(params::EnergyKWh(e->forward, 250.0 * 5 * 1000 * 2000)));
      }
    }
  }
  put(params::ModbusWriteConfirmed(b, len));
  for (std::size_t field : {std::size_t{2}, std::size_t{4}})
    putMaybe(params::HexShortField(b, len, field));
  putMaybe(params::AsciiRatePair(b, len));
  const auto ascii = params::AsciiParams(b, len);
  put(ascii.has_value());
  if (ascii) {
    put(ascii->address);
    putMaybe(ascii->baudCode);
  }
  for (std::uint8_t protocol = 1; protocol <= 3; ++protocol)
    put(params::ClearConfirmed(protocol, b, len, address));
  return out;
}

}  // namespace

void Run(Input& in) {
  const Choice choice = ChooseAnswer(in, kAnswers.size());
  const std::uint8_t address = in.byte();
  const auto frame = in.rest();

  const std::uint8_t ones[] = {0xFF};
  Received r = Receive(frame, frame);
  if (choice.fix) Fix(r, kAnswers[choice.pick]);
  // The frame as it now stands, on other remains of earlier frames.
  const Bytes held(r.buf->begin(), r.buf->begin() + static_cast<std::ptrdiff_t>(r.len));
  const Bytes first = ReadAll(r, address);
  Received again = Receive(held, ones);
  FUZZ_EXPECT(ReadAll(again, address) == first);
}

}  // namespace km52t::fuzz
