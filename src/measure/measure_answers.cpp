/*
 * Turns each poll answer in the receive buffer into box readings, energies or scale texts.
 * DecodeAnswer first compares frameLen with NeededLength and then runs the request's check in
 * Passes. Only then does it pick a decoder. The Modbus and hexadecimal decoders read big-endian
 * 16-bit and 32-bit fields at fixed offsets. The ASCII decoders read 7-byte decimal fields. Every
 * decoder scales its values through Scale, and each full measurement works out apparent power from
 * the voltages and currents it has already pushed.
 */
#include "measure/measure_answers.h"

#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "link/hex_frames.h"
#include "link/modbus_frames.h"
#include "shared/number_format.h"

namespace km52t::measure {
namespace {

// Each ASCII reading takes 7 bytes, so field k starts at offset 1 + 7k, after byte 0.
constexpr std::size_t kAsciiField = 7;

std::uint16_t U16(const RxBuffer& b, std::size_t i) {
  // Fields are big-endian: the bytes 0x12, 0x34 at i give 0x1234.
  return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

std::uint32_t U32(const RxBuffer& b, std::size_t i) {
  // Two 16-bit words, with the high word first.
  return static_cast<std::uint32_t>(U16(b, i)) << 16 | U16(b, i + 2);
}

double Fraction(int raw) {
  // Raw counts are ten-thousandths, so 2345 gives 0.2345 before Scale applies the range.
  return raw / 10000.0;
}

// Both counters are scaled first, then the total is taken as forward minus reverse.
Energies EnergyOf(const Scale& s, double fwd, double rev) {
  const double f = s.energy(fwd);
  const double r = s.energy(rev);
  return {f, r, f - r};
}

// The phase voltages and currents in box order 0..5, then the apparent power
// the module does not send.
void AddPhases(Decoded& d, const Scale& s, const double volts[3], const double amps[3]) {
  // Phase p's voltage goes to box p and its current to box 3 + p, so A, B and C fill boxes 0..2
  // and 3..5.
  for (int p = 0; p < 3; ++p) {
    d.readings.push_back({p, s.volt(volts[p])});
    d.readings.push_back({3 + p, s.curr(amps[p])});
  }
}

// Sums voltage times current over the three phases by searching the readings for boxes p and 3 +
// p. A missing box counts as 0, and the last match wins. It must run after the phases are pushed.
double Apparent(const Decoded& d) {
  double sum = 0.0;
  for (int p = 0; p < 3; ++p) {
    double v = 0.0, a = 0.0;
    for (const Reading& r : d.readings) {
      if (r.box == p) v = r.value;
      if (r.box == 3 + p) a = r.value;
    }
    sum += v * a;
  }
  return sum;
}

Decoded SingleMeasure(const RxBuffer& b, const Scale& s) {
  Decoded d;
  // The registers start at offset 3, one every two bytes. Box 15, the power factor, stays
  // unscaled, and the frequency comes in hundredths: 5000 gives 50.
  d.readings = {
      {0, s.volt(Fraction(U16(b, 3)))},
      {3, s.curr(Fraction(U16(b, 5)))},
      {12, s.power(Fraction(OnesComplement(U16(b, 7))))},
      {13, s.power(Fraction(OnesComplement(U16(b, 9))))},
      {14, s.power(Fraction(OnesComplement(U16(b, 11))))},
      {15, Fraction(OnesComplement(U16(b, 13)))},
      {kFreqBox, U16(b, 15) / 100.0},
  };
  return d;
}

Decoded Modbus3Measure(const RxBuffer& b, const Scale& s) {
  Decoded d;
  // Registers: voltages A, B, C, then currents A, B, C.
  const double volts[3] = {Fraction(U16(b, 3)), Fraction(U16(b, 5)), Fraction(U16(b, 7))};
  const double amps[3] = {Fraction(U16(b, 9)), Fraction(U16(b, 11)), Fraction(U16(b, 13))};
  AddPhases(d, s, volts, amps);
  // Total powers use totalPower, and the phase powers below use power.
  d.readings.push_back({12, s.totalPower(Fraction(OnesComplement(U16(b, 15))))});
  d.readings.push_back({13, s.totalPower(Fraction(OnesComplement(U16(b, 17))))});
  // Apparent power is worked out from the scaled phase values, so this line has to follow
  // AddPhases.
  d.readings.push_back({14, Apparent(d)});
  d.readings.push_back({15, Fraction(OnesComplement(U16(b, 21)))});
  for (int p = 0; p < 3; ++p)
    d.readings.push_back({6 + p, s.power(Fraction(OnesComplement(U16(b, 31 + 2 * p))))});
  return d;
}

Decoded ReadAllAnswer(const RxBuffer& b, const Scale& s) {
  Decoded d;
  // Each phase's voltage followed by its current.
  double volts[3], amps[3];
  for (int p = 0; p < 3; ++p) {
    // Phase p's voltage is at 5 + 4p and its current at 7 + 4p: A at 5 and 7, B at 9 and 11, C at
    // 13 and 15.
    volts[p] = Fraction(U16(b, 5 + 4 * p));
    amps[p] = Fraction(U16(b, 7 + 4 * p));
  }
  AddPhases(d, s, volts, amps);
  // This answer carries signed values as sign and magnitude; the Modbus answers use
  // OnesComplement.
  d.readings.push_back({12, s.totalPower(Fraction(SignMagnitude(U16(b, 17))))});
  d.readings.push_back({13, s.totalPower(Fraction(SignMagnitude(U16(b, 19))))});
  d.readings.push_back({14, Apparent(d)});
  d.readings.push_back({15, Fraction(SignMagnitude(U16(b, 21)))});
  for (int p = 0; p < 3; ++p)
    d.readings.push_back({6 + p, s.power(Fraction(SignMagnitude(U16(b, 23 + 2 * p))))});
  d.readings.push_back({kFreqBox, SignMagnitude(U16(b, 29)) / 100.0});
  // The forward and reverse counters are 32 bits each, at offsets 35 and 39, and go unscaled into
  // EnergyOf.
  d.energy = EnergyOf(s, U32(b, 35), U32(b, 39));
  return d;
}

double AsciiAt(const RxBuffer& b, std::size_t field) {
  // Turns a field index into a byte offset: field 2 starts at 1 + 14 = 15. The largest offset
  // read, 57 for field 8, fits in the uint8_t cast.
  return DecToSng(b, static_cast<std::uint8_t>(1 + kAsciiField * field));
}

bool AsciiFieldsShaped(const RxBuffer& b, std::size_t fields) {
  // Stops at the first field that is not well formed, and the whole answer is then dropped.
  for (std::size_t k = 0; k < fields; ++k)
    if (!AsciiFieldShaped(b, 1 + kAsciiField * k)) return false;
  return true;
}

Decoded AsciiMeasure(const RxBuffer& b, const Scale& s) {
  Decoded d;
  // Fields: voltage and current of A, B and C, then P, Q and the power factor.
  const double volts[3] = {AsciiAt(b, 0), AsciiAt(b, 2), AsciiAt(b, 4)};
  const double amps[3] = {AsciiAt(b, 1), AsciiAt(b, 3), AsciiAt(b, 5)};
  AddPhases(d, s, volts, amps);
  d.readings.push_back({12, s.totalPower(AsciiAt(b, 6))});
  d.readings.push_back({13, s.totalPower(AsciiAt(b, 7))});
  // Here the power factor comes before apparent power, the reverse of the Modbus order, and the
  // boxes are shown in that order.
  d.readings.push_back({15, AsciiAt(b, 8)});
  d.readings.push_back({14, Apparent(d)});
  return d;
}

Decoded AsciiPhasePower(const RxBuffer& b, const Scale& s) {
  Decoded d;
  for (int p = 0; p < 3; ++p) d.readings.push_back({6 + p, s.power(AsciiAt(b, p))});
  return d;
}

Decoded ScaleAnswer(const RxBuffer& b) {
  Decoded d;
  // The ranges and ratios are at offsets 7, 9, 13 and 15. The current range is in tenths, so 50
  // becomes 5.0 before it is formatted.
  d.scale = ScaleTexts{FormatPlain(U16(b, 7)), FormatPlain(U16(b, 9) / 10.0),
                       FormatPlain(U16(b, 13)), FormatPlain(U16(b, 15))};
  return d;
}

bool Passes(Request request, const RxBuffer& b) {
  switch (request) {
    case Request::Measure1:
      return modbus::CheckReadMeasure(Model::T6512K, b) == Check::Ok;
    case Request::Energy1:
      return modbus::CheckReadEnergy(Model::T6512K, b) == Check::Ok;
    case Request::Scale3:
      return modbus::CheckReadScale(b) == Check::Ok;
    case Request::Measure3:
      return modbus::CheckReadMeasure(Model::T6534K, b) == Check::Ok;
    case Request::Energy3:
      return modbus::CheckReadEnergy(Model::T6534K, b) == Check::Ok;
    case Request::AsciiMeasure:
      return AsciiFieldsShaped(b, 9);
    case Request::AsciiPhasePower:
      return AsciiFieldsShaped(b, 3);
    case Request::AsciiEnergy:
      return ascii::CheckReadEnergy(b) == Check::Ok;
    case Request::ReadAll:
      return hexp::CheckReadAllMeasure(b) == Check::Ok;
  }
  // Reached only for a value outside the enum; the frame is then dropped.
  return false;
}

}  // namespace

std::int32_t NeededLength(Request request) {
  switch (request) {
    case Request::Measure1:
      return 25;
    case Request::Energy1:
      return 21;
    case Request::Scale3:
      return 19;
    case Request::Measure3:
      return 39;
    case Request::Energy3:
      return 13;
    case Request::AsciiMeasure:
      // 1 + 9 × 7 = 64 bytes. The phase-power answer needs 1 + 3 × 7 = 22.
      return 1 + 9 * kAsciiField;
    case Request::AsciiPhasePower:
      return 1 + 3 * kAsciiField;
    case Request::AsciiEnergy:
      return 19;
    case Request::ReadAll:
      return 45;
  }
  return 0;
}

int AnswerLength(Request request) {
  const bool ascii = request == Request::AsciiMeasure || request == Request::AsciiPhasePower ||
                     request == Request::AsciiEnergy;
  // The ASCII answers add their closing CR, so the AsciiMeasure answer is 65 bytes on the line.
  return NeededLength(request) + (ascii ? 1 : 0);
}

bool AsciiFieldShaped(const RxBuffer& b, std::size_t p) {
  auto digit = [&](std::size_t i) { return b[i] >= '0' && b[i] <= '9'; };
  // A field that would run past the end of the buffer is rejected before any byte is read. b[p],
  // the sign position, is not examined.
  if (p + kAsciiField > b.size()) return false;
  return digit(p + 1) && b[p + 2] == '.' && digit(p + 3) && digit(p + 4) && digit(p + 5) &&
         digit(p + 6);
}

std::optional<Decoded> DecodeAnswer(Request request, const RxBuffer& b, std::int32_t frameLen,
                                    const Scale& scale) {
  // The length is tested first. A 20-byte Measure1 frame, which needs 25, is dropped without its
  // check being run.
  if (frameLen < NeededLength(request) || !Passes(request, b)) return std::nullopt;
  switch (request) {
    case Request::Measure1:
      return SingleMeasure(b, scale);
    case Request::Energy1:
    case Request::Energy3: {
      Decoded d;
      // The single-phase and three-phase energy answers both hold their two counters at offsets 3
      // and 7.
      d.energy = EnergyOf(scale, U32(b, 3), U32(b, 7));
      return d;
    }
    case Request::Scale3:
      return ScaleAnswer(b);
    case Request::Measure3:
      return Modbus3Measure(b, scale);
    case Request::AsciiMeasure:
      return AsciiMeasure(b, scale);
    case Request::AsciiPhasePower:
      return AsciiPhasePower(b, scale);
    case Request::AsciiEnergy: {
      Decoded d;
      // The two ASCII energy counters are read by Hex8ToDbl at offsets 1 and 9.
      d.energy = EnergyOf(scale, Hex8ToDbl(b, 1), Hex8ToDbl(b, 9));
      return d;
    }
    case Request::ReadAll:
      return ReadAllAnswer(b, scale);
  }
  return std::nullopt;
}

}  // namespace km52t::measure
