/*
 * Simulates a module whose address and rate code share register 0004, as its high and low byte,
 * while its energy counters live outside the register array. Each counter keeps a fractional
 * remainder that elapse accumulates. Reads go through reg, which answers with the model number,
 * the counters, or measurement words encoded on the fly from the live values, and otherwise with
 * the stored registers. Incoming bytes pass through hear to the framer and then to answer, which
 * picks a protocol by request kind, applies the outcome's changes and shapes the reply by the
 * current fault. A fault with a positive count is spent one use per answer it shapes, and
 * calibration frames are only recorded.
 */
#include "sim/lib/module.h"

#include <algorithm>
#include <cmath>

#include "link/baud.h"
#include "link/crc16.h"
#include "sim/lib/raw_fields.h"

namespace sim {

namespace {

constexpr std::uint16_t kRegAddrBaud = 0x0004;
constexpr std::uint16_t kRegEnergyFwdHi = 0x000C;
constexpr std::uint16_t kRegEnergyFwdLo = 0x000D;
constexpr std::uint16_t kRegEnergyRevHi = 0x000E;
constexpr std::uint16_t kRegEnergyRevLo = 0x000F;

// Adds a non-negative number of counts to a counter that wraps like the
// module's 32-bit register, keeping the fraction for later.
void Count(double counts, std::uint32_t& whole, double& part) {
  // Example: a remainder of 0.7 plus 1.5 counts gives 2.2, so the counter gains 2 and 0.2 is kept.
  part += counts;
  const double w = std::floor(part);
  part -= w;
  // fmod keeps the whole part below 2^32 before the cast, and the unsigned addition then wraps the
  // way the 32-bit register does.
  whole += static_cast<std::uint32_t>(std::fmod(w, 4294967296.0));
}

}  // namespace

int BaudOfCode(std::uint8_t code) {
  // Code 3 gives 1200, 4 gives 2400, 5 gives 4800, 6 gives 9600 and 7 gives 19200.
  return code >= 3 && code <= 7 ? 1200 << (code - 3) : 0;
}

std::uint8_t CodeOfBaud(int baud) {
  for (std::uint8_t c = 3; c <= 7; ++c)
    if (BaudOfCode(c) == baud) return c;
  return 0;
}

std::int64_t CharUs(int baud) {
  // Ten bits per character with integer division: 9600 baud gives 1041 µs.
  return baud > 0 ? 10'000'000 / baud : 0;
}

Module::Module(km52t::Model model, std::uint8_t address, int baud) : model_(model) {
  const std::uint8_t code = CodeOfBaud(baud);
  // The defaults are a 250 V range, 50 tenths (5 A) and ratios of 1, so K = 250 x 5 = 1250.
  regs_[0x0002] = 250;
  regs_[0x0003] = 50;
  // An unsupported baud falls back to code 6, which BaudOfCode maps to 9600.
  regs_[kRegAddrBaud] = static_cast<std::uint16_t>(address << 8 | (code != 0 ? code : 6));
  regs_[0x0005] = 1;
  regs_[0x0006] = 1;
  regs_[0x0007] = 0x1900;
}

std::uint16_t Module::modelNumber() const {
  return model_ == km52t::Model::T6512K ? km52t::kModelNumberT6512K : km52t::kModelNumberT6534K;
}

std::uint8_t Module::address() const {
  return static_cast<std::uint8_t>(regs_[kRegAddrBaud] >> 8);
}

void Module::setAddress(std::uint8_t a) {
  // The low byte, the rate code, is kept.
  regs_[kRegAddrBaud] = static_cast<std::uint16_t>(a << 8 | (regs_[kRegAddrBaud] & 0xFF));
}

std::uint8_t Module::baudCode() const {
  return static_cast<std::uint8_t>(regs_[kRegAddrBaud] & 0xFF);
}

void Module::setBaudCode(std::uint8_t code) {
  // Invalid codes are ignored, so baud() never drops to 0 through this path.
  if (BaudOfCode(code) == 0) return;
  regs_[kRegAddrBaud] = static_cast<std::uint16_t>((regs_[kRegAddrBaud] & 0xFF00) | code);
}

void Module::setRanges(std::uint16_t volts, std::uint16_t ampTenths) {
  regs_[0x0002] = volts;
  regs_[0x0003] = ampTenths;
}

void Module::setRatios(std::uint16_t volt, std::uint16_t curr) {
  regs_[0x0005] = volt;
  regs_[0x0006] = curr;
}

void Module::setEnergyCounts(std::uint32_t forward, std::uint32_t reverse) {
  fwd_ = forward;
  rev_ = reverse;
  // The remainders are reset so that a leftover partial count is not added to the new value.
  fwdPart_ = revPart_ = 0.0;
}

double Module::forwardKWh() const {
  // With K = 1250, 8640 counts make 1 kWh.
  return fwd_ * scaleK() / 10800000.0;
}
double Module::reverseKWh() const {
  return rev_ * scaleK() / 10800000.0;
}

void Module::elapse(std::int64_t us) {
  const double k = scaleK();
  // Zero or negative durations are ignored, as is a scale that is not positive, which also avoids
  // dividing by zero.
  if (us <= 0 || k <= 0) return;
  const double watts = model_ == km52t::Model::T6512K ? live_.single.watts : live_.three.totalWatts;
  // kWh = W x s / 3600000 and count = kWh x 10800000 / K, so count = 3 x W x s / K.
  const double counts = 3.0 * std::fabs(watts) * (us / 1e6) / k;
  // A power of exactly zero counts toward neither counter.
  if (watts > 0) Count(counts, fwd_, fwdPart_);
  if (watts < 0) Count(counts, rev_, revPart_);
}

std::uint16_t Module::measurement(std::uint16_t r) const {
  using namespace raw;
  const double vScale = voltScale();
  const double iScale = currScale();
  const double k = scaleK();
  // Single-phase words sit at 0x48..0x4E. Three-phase words sit at 0x40..0x47, 0x49 and
  // 0x4E..0x50. Any other address in reg's window falls back to the stored register.
  if (model_ == km52t::Model::T6512K) {
    const SinglePhase& s = live_.single;
    switch (r) {
      case 0x48:
        // With the defaults, 220 V / 250 = 0.88, which encodes as 8800.
        return AsUnsigned(Counts(Fraction(s.volts, vScale)));
      case 0x49:
        return AsUnsigned(Counts(Fraction(s.amps, iScale)));
      case 0x4A:
        return AsOnesComplement(Counts(Fraction(s.watts, k)));
      case 0x4B:
        return AsOnesComplement(Counts(Fraction(s.vars, k)));
      case 0x4C:
        return AsOnesComplement(Counts(Fraction(s.voltAmps, k)));
      case 0x4D:
        return AsOnesComplement(Counts(s.powerFactor));
      case 0x4E:
        return AsUnsigned(std::lround(s.hertz * 100.0));
      default:
        return regs_[r];
    }
  }
  const ThreePhase& t = live_.three;
  switch (r) {
    case 0x40:
    case 0x41:
    case 0x42:
      // r - 0x40 selects the phase, 0 to 2.
      return AsUnsigned(Counts(Fraction(t.volts[r - 0x40u], vScale)));
    case 0x43:
    case 0x44:
    case 0x45:
      return AsUnsigned(Counts(Fraction(t.amps[r - 0x43u], iScale)));
    // The windows multiply the totals by 3 x K.
    case 0x46:
      return AsOnesComplement(Counts(Fraction(t.totalWatts, 3 * k)));
    case 0x47:
      return AsOnesComplement(Counts(Fraction(t.totalVars, 3 * k)));
    case 0x49:
      return AsOnesComplement(Counts(t.powerFactor));
    case 0x4E:
    case 0x4F:
    case 0x50:
      // Here too each phase power is scaled by K alone.
      return AsOnesComplement(Counts(Fraction(t.watts[r - 0x4Eu], k)));
    default:
      return regs_[r];
  }
}

std::uint16_t Module::reg(std::uint16_t r) const {
  // Addresses past the array read as 0 instead of indexing out of bounds.
  if (r >= kRegisterCount) return 0;
  switch (r) {
    case 0x0000:
      return modelNumber();
    case kRegEnergyFwdHi:
      // Each 32-bit counter is split into a high and a low word.
      return static_cast<std::uint16_t>(fwd_ >> 16);
    case kRegEnergyFwdLo:
      return static_cast<std::uint16_t>(fwd_ & 0xFFFF);
    case kRegEnergyRevHi:
      return static_cast<std::uint16_t>(rev_ >> 16);
    case kRegEnergyRevLo:
      return static_cast<std::uint16_t>(rev_ & 0xFFFF);
    default:
      break;
  }
  const bool single = model_ == km52t::Model::T6512K;
  if ((single && r >= 0x48 && r <= 0x51) || (!single && r >= 0x40 && r <= 0x50))
    return measurement(r);
  return regs_[r];
}

void Module::writeRegister(std::uint16_t r, std::uint16_t v) {
  switch (r) {
    case kRegEnergyFwdHi:
      // Writing one half keeps the other half and discards the pending fraction.
      fwd_ = (std::uint32_t{v} << 16) | (fwd_ & 0xFFFF);
      fwdPart_ = 0;
      break;
    case kRegEnergyFwdLo:
      fwd_ = (fwd_ & 0xFFFF0000u) | v;
      fwdPart_ = 0;
      break;
    case kRegEnergyRevHi:
      rev_ = (std::uint32_t{v} << 16) | (rev_ & 0xFFFF);
      revPart_ = 0;
      break;
    case kRegEnergyRevLo:
      rev_ = (rev_ & 0xFFFF0000u) | v;
      revPart_ = 0;
      break;
    default:
      // Writes past the array are dropped.
      if (r < kRegisterCount) regs_[r] = v;
  }
}

void Module::apply(const Changes& c) {
  // Register writes come first and the address and rate changes after them, so an explicit address
  // or code overrides a write to 0004 in the same Changes. The energy clear runs last.
  for (const auto& [r, v] : c.registers) writeRegister(r, v);
  if (c.address) setAddress(*c.address);
  if (c.baudCode) setBaudCode(*c.baudCode);
  if (c.clearEnergy) {
    setEnergyCounts(0, 0);
    // Registers 0010..0013 are zeroed in the array as well; the counters themselves live in fwd_
    // and rev_.
    for (std::uint16_t r = 0x10; r <= 0x13; ++r) regs_[r] = 0;
  }
}

void Module::setFault(Fault f, int times) {
  // A count of zero clears the fault at once, while kEveryAnswer keeps it.
  fault_ = times == 0 ? Fault::None : f;
  faultTimes_ = times;
}

void Module::spendFault() {
  // Only a positive count is decremented, so kEveryAnswer is never spent.
  if (faultTimes_ > 0 && --faultTimes_ == 0) fault_ = Fault::None;
}

std::optional<Reply> Module::hear(std::uint8_t b, int lineBaud, std::int64_t atUs) {
  const int own = baud();
  // The framer is told whether the line rate differs from the module's own and is given the
  // module's character time.
  std::optional<Request> req = framer_.add(b, lineBaud != own, atUs, CharUs(own));
  if (!req) return std::nullopt;
  return answer(*req);
}

std::optional<Outcome> Module::outcomeOf(const Request& req) const {
  switch (req.kind) {
    case RequestKind::Modbus:
      return ModbusOutcome(*this, req.bytes);
    case RequestKind::Hex:
      if (model_ == km52t::Model::T6534K) return HexOutcome(*this, req.bytes);
      return std::nullopt;
    case RequestKind::Ascii:
      if (model_ == km52t::Model::T6534K) return AsciiOutcome(*this, req.bytes);
      return std::nullopt;
    case RequestKind::Calibration:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Reply> Module::answer(const Request& req) {
  if (req.kind == RequestKind::Calibration) {
    // Calibration frames are stored and never answered, and they leave any fault unspent.
    calibration_.push_back(req.bytes);
    return std::nullopt;
  }
  std::optional<Outcome> out = outcomeOf(req);
  // A request the module does not carry out leaves the fault unspent.
  if (!out) return std::nullopt;
  // The reply leaves at the rate the request came at, before a new rate takes effect.
  const int baudNow = baud();
  // Under NoAnswer the changes are not applied either.
  if (fault_ == Fault::NoAnswer) {
    spendFault();
    return std::nullopt;
  }
  if (fault_ == Fault::ExceptionAnswer && out->modbus) {
    // The exception echoes the request's function with bit 7 set. The request's changes are not
    // applied.
    km52t::Bytes ex{address(), static_cast<std::uint8_t>(req.bytes[1] | 0x80),
                    faultSettings_.exceptionCode};
    km52t::AppendCrc(ex);
    spendFault();
    return Reply{baudNow, {{0, std::move(ex)}}};
  }
  // Changes take effect before shaping, but baudNow was captured first, so the reply keeps the old
  // rate.
  apply(out->changes);
  return shape(std::move(out->answer), baudNow);
}

Reply Module::shape(km52t::Bytes a, int baud) {
  Reply r{baud, {}};
  const FaultSettings& fs = faultSettings_;
  switch (fault_) {
    case Fault::CorruptByte:
      // The index is clamped to the last byte. With the defaults, bit 0 of byte 2 is flipped,
      // which is the address of a hexadecimal answer.
      if (!a.empty()) a[std::min(fs.corruptIndex, a.size() - 1)] ^= fs.corruptMask;
      r.parts.push_back({0, std::move(a)});
      break;
    case Fault::LateAnswer:
      r.parts.push_back({fs.lateUs, std::move(a)});
      break;
    case Fault::SplitAnswer: {
      // A split point of 0 means half the answer, and the clamp leaves at least one byte in each
      // part: a 10-byte answer splits at 5. The upper bound uses max(size, 2) so the bounds stay
      // ordered for tiny answers.
      const std::size_t at = std::clamp<std::size_t>(fs.splitAt != 0 ? fs.splitAt : a.size() / 2, 1,
                                                     std::max<std::size_t>(a.size(), 2) - 1);
      const std::int64_t pause =
          fs.splitPauseUs != 0 ? fs.splitPauseUs : 2000LL * km52t::FrameGapMs(baud);
      // An answer shorter than two bytes goes out whole, but the fault use is still spent.
      if (a.size() < 2) {
        r.parts.push_back({0, std::move(a)});
        break;
      }
      r.parts.push_back({0, km52t::Bytes(a.begin(), a.begin() + static_cast<long>(at))});
      r.parts.push_back({pause, km52t::Bytes(a.begin() + static_cast<long>(at), a.end())});
      break;
    }
    case Fault::NoiseBurst: {
      km52t::Bytes noisy;
      for (std::size_t i = 0; i < fs.noiseLength; ++i) {
        // A linear congruential step: the noise differs from answer to answer, yet the sequence
        // repeats for a fresh module.
        noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
        noisy.push_back(static_cast<std::uint8_t>(noiseSeed_ >> 16));
      }
      noisy.insert(noisy.end(), a.begin(), a.end());
      r.parts.push_back({0, std::move(noisy)});
      break;
    }
    default:
      r.parts.push_back({0, std::move(a)});
      // With no shaping fault the answer goes out whole and nothing is spent. This includes
      // ExceptionAnswer on a hexadecimal or ASCII request.
      return r;
  }
  spendFault();
  return r;
}

}  // namespace sim
