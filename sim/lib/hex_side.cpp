// The T6534K's hexadecimal protocol: 4C 57, address, command, data, HexSum, 0D.
// Answers repeat the lead, the module's address and the command.

#include <cmath>

#include "sim/lib/module.h"
#include "sim/lib/outcome.h"
#include "sim/lib/raw_fields.h"

namespace sim {

namespace {

constexpr std::uint8_t kLead0 = 0x4C, kLead1 = 0x57, kEnd = 0x0D;
constexpr std::uint8_t kReadAddress = 0x20, kSetAddress = 0x21, kSetBaud = 0x22;
constexpr std::uint8_t kReadAll = 0x30, kClearEnergy = 0x31;

std::uint8_t Sum(const km52t::Bytes& b, std::size_t from, std::size_t to) {
  unsigned s = 0;
  // Both ends are inclusive, so `to` must be a valid index.
  for (std::size_t i = from; i <= to; ++i) s += b[i];
  return static_cast<std::uint8_t>(s & 0xFF);
}

// Lead, body, HexSum of the body, end.
km52t::Bytes Frame(const km52t::Bytes& body) {
  km52t::Bytes f;
  f.reserve(body.size() + 4);
  f.push_back(kLead0);
  f.push_back(kLead1);
  for (std::uint8_t b : body) f.push_back(b);
  // The sum covers only the bytes after the lead: body {01, 20, 00} sums to 0x21, giving the frame
  // 4C 57 01 20 00 21 0D.
  f.push_back(Sum(f, 2, f.size() - 1));
  f.push_back(kEnd);
  return f;
}

void Put16(km52t::Bytes& f, std::uint16_t v) {
  // The most significant byte goes first.
  f.push_back(static_cast<std::uint8_t>(v >> 8));
  f.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void Put32(km52t::Bytes& f, std::uint32_t v) {
  Put16(f, static_cast<std::uint16_t>(v >> 16));
  Put16(f, static_cast<std::uint16_t>(v & 0xFFFF));
}

km52t::Bytes ReadAllAnswer(const Module& m) {
  using namespace raw;
  const ThreePhase& t = m.live().three;
  const double vScale = m.voltScale();
  const double iScale = m.currScale();
  const double k = m.scaleK();
  // The body grows to 41 bytes: three header bytes, voltage and current of each phase, the two
  // totals, the power factor, three phase powers, the frequency and three 32-bit words. The frame
  // is therefore 45 bytes.
  km52t::Bytes body{m.address(), kReadAll, 0x0E};
  for (std::size_t p = 0; p < 3; ++p) {
    Put16(body, AsUnsigned(Counts(Fraction(t.volts[p], vScale))));
    Put16(body, AsUnsigned(Counts(Fraction(t.amps[p], iScale))));
  }
  // The windows multiply the totals by 3 x K.
  Put16(body, AsSignMagnitude(Counts(Fraction(t.totalWatts, 3 * k))));
  Put16(body, AsSignMagnitude(Counts(Fraction(t.totalVars, 3 * k))));
  Put16(body, AsSignMagnitude(Counts(t.powerFactor)));
  // Phase powers are scaled by K rather than by 3 x K.
  for (double w : t.watts) Put16(body, AsSignMagnitude(Counts(Fraction(w, k))));
  // Frequency travels in unscaled hundredths of a hertz: 50 Hz gives 5000.
  Put16(body, AsSignMagnitude(std::lround(t.hertz * 100.0)));
  Put32(body, 0);  // not used
  Put32(body, m.forwardCount());
  Put32(body, m.reverseCount());
  return Frame(body);
}

}  // namespace

std::optional<Outcome> HexOutcome(const Module& m, const km52t::Bytes& req) {
  const std::size_t n = req.size();
  // Seven bytes is the smallest frame: lead, address, command, one data byte, sum and end. The sum
  // is checked over bytes 2..n-3, the same span Frame adds up.
  if (n < 7 || req[0] != kLead0 || req[1] != kLead1 || req[n - 1] != kEnd ||
      req[n - 2] != Sum(req, 2, n - 3))
    return std::nullopt;
  const std::uint8_t addr = req[2], cmd = req[3], data = req[4];
  // Only the address query is answered on the broadcast address.
  if (addr != m.address() && !(addr == 0x00 && cmd == kReadAddress)) return std::nullopt;
  Outcome out;
  switch (cmd) {
    case kReadAddress:
      // Every command except the energy clear takes exactly one data byte.
      if (n != 7) return std::nullopt;
      out.answer = Frame({m.address(), kReadAddress, data});
      return out;
    case kSetAddress:
      // Address 00 is refused because it is the broadcast address. Both the answer and the change
      // carry the new address.
      if (n != 7 || data == 0x00) return std::nullopt;
      out.answer = Frame({data, kSetAddress, data});
      out.changes.address = data;
      return out;
    case kSetBaud:
      if (n != 7) return std::nullopt;
      // An unknown code leaves the rate; the answer gives the code in force.
      if (BaudOfCode(data) != 0) out.changes.baudCode = data;
      // For example, data 0x09 is unknown, so the answer returns the code already in force, such
      // as 0x06.
      out.answer = Frame({m.address(), kSetBaud, BaudOfCode(data) != 0 ? data : m.baudCode()});
      return out;
    case kReadAll:
      if (n != 7) return std::nullopt;
      out.answer = ReadAllAnswer(m);
      return out;
    case kClearEnergy:
      // The clear takes four data bytes, all zero, which makes a 10-byte frame.
      if (n != 10 || req[4] != 0 || req[5] != 0 || req[6] != 0 || req[7] != 0) return std::nullopt;
      out.answer = Frame({m.address(), kClearEnergy, 0, 0, 0, 0});
      out.changes.clearEnergy = true;
      return out;
    default:
      return std::nullopt;
  }
}

}  // namespace sim
