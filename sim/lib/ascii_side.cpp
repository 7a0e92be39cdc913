// The T6534K's ASCII protocol. Commands ("$", "%", "&") are answered with "!",
// data requests ("#") with ">", each answer closed by CR.

#include <string>
#include <string_view>

#include "sim/lib/module.h"
#include "sim/lib/outcome.h"
#include "sim/lib/raw_fields.h"

namespace sim {

namespace {

// Only upper-case hex digits count, so a lower-case address such as "0a" gives -1 and the request
// is dropped.
constexpr char kCR = '\r';

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two upper-case hex digits at s[i]; -1 when they are not.
int Address(std::string_view s, std::size_t i) {
  // Reads s[i] and s[i + 1]. Both exist at each call: AsciiOutcome first checks for at least 5
  // characters, and the '%' branch checks for a body of 8.
  const int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string SumText(std::string_view s) {
  unsigned sum = 0;
  // The checksum is the byte sum modulo 256 as two hex digits: "AB" sums 0x41 + 0x42 = 0x83,
  // giving "83".
  for (char c : s) sum += static_cast<unsigned char>(c);
  return raw::Hex2(static_cast<std::uint8_t>(sum & 0xFF));
}

km52t::Bytes ToBytes(const std::string& s) {
  return km52t::Bytes(s.begin(), s.end());
}

// Address, type "00", the rate code as two digits and the data format "01".
std::string Config(std::uint8_t addr, std::uint8_t baudCode) {
  // Address 0x01 at code 6 gives "01000601".
  return raw::Hex2(addr) + "00" + raw::Hex2(baudCode) + "01";
}

std::string Measure(const Module& m) {
  using raw::AsciiReading;
  using raw::Fraction;
  // Nine readings of seven characters each follow ">": voltage and current of each phase, total
  // watts, total vars and power factor, so the answer is 64 characters before the CR. With the
  // defaults, 220 V on a 250 V scale reads "+0.8800".
  const ThreePhase& t = m.live().three;
  const double vScale = m.voltScale();
  const double iScale = m.currScale();
  const double k = m.scaleK();
  std::string s = ">";
  for (std::size_t p = 0; p < 3; ++p)
    s += AsciiReading(Fraction(t.volts[p], vScale)) + AsciiReading(Fraction(t.amps[p], iScale));
  // The windows multiply the totals by 3 x K.
  s += AsciiReading(Fraction(t.totalWatts, 3 * k)) + AsciiReading(Fraction(t.totalVars, 3 * k));
  // The power factor is already a fraction of its full scale of 1.
  s += AsciiReading(t.powerFactor);
  return s;
}

std::string PhasePower(const Module& m) {
  const double k = m.scaleK();
  std::string s = ">";
  // Per-phase power is scaled by K, not by 3 x K. With K = 1250, 300 W gives "+0.2400"; a K that
  // is not positive gives "+0.0000".
  for (double w : m.live().three.watts) s += raw::AsciiReading(k > 0 ? w / k : 0.0);
  return s;
}

std::string Energy(const Module& m) {
  // Unlike the other data answers, this one ends with the checksum of everything before it, ">"
  // included.
  std::string s = ">" + raw::Hex8(m.forwardCount()) + raw::Hex8(m.reverseCount());
  return s + SumText(s);
}

}  // namespace

std::optional<Outcome> AsciiOutcome(const Module& m, const km52t::Bytes& req) {
  const std::string s(req.begin(), req.end());
  // The shortest request is the lead, two address digits, one body character and the CR.
  if (s.size() < 5 || s.back() != kCR) return std::nullopt;
  const int addr = Address(s, 1);
  if (addr < 0) return std::nullopt;
  // The body is everything between the address and the CR.
  const std::string_view body = std::string_view(s).substr(3, s.size() - 4);
  const char lead = s[0];
  // Only the model query is answered on the broadcast address.
  if (addr != m.address() && !(addr == 0 && lead == '$' && body == "M")) return std::nullopt;
  Outcome out;
  std::string answer;
  if (lead == '$' && body == "M") {
    answer = "!" + raw::Hex2(m.address()) +
             raw::Hex2(static_cast<std::uint8_t>(m.modelNumber() >> 8)) +
             raw::Hex2(static_cast<std::uint8_t>(m.modelNumber() & 0xFF));
  } else if (lead == '$' && body == "2") {
    answer = "!" + Config(m.address(), m.baudCode());
  } else if (lead == '#' && body == "A") {
    answer = Measure(m);
  } else if (lead == '#' && body == "P") {
    answer = PhasePower(m);
  } else if (lead == '#' && body == "Z") {
    answer = Energy(m);
  } else if (lead == '%' && body.size() == 8 && body.substr(2, 3) == "000" &&
             body.substr(6, 2) == "01") {
    // New address, type, rate code, data format.
    const int newAddr = Address(body, 0);
    // body[2..4] must read "000", so the rate code is the single digit body[5]. For example,
    // "%0102000601\r" moves module 01 to address 02 at code 6.
    const std::uint8_t code = static_cast<std::uint8_t>(body[5] - '0');
    // The '0' check keeps a character below '0' from wrapping into a large code, and BaudOfCode
    // then admits only '3'..'7'. Address 00 and bad digits are refused.
    if (newAddr <= 0 || body[5] < '0' || BaudOfCode(code) == 0) return std::nullopt;
    out.changes.address = static_cast<std::uint8_t>(newAddr);
    out.changes.baudCode = code;
    // The echo carries the new address, and the module applies the change only after this answer
    // is built.
    answer = "!" + Config(static_cast<std::uint8_t>(newAddr), code);
  } else if (lead == '&' && body.size() == 11 && body.substr(0, 9) == "+00000000" &&
             body.substr(9, 2) == SumText(std::string_view(s).substr(0, 12))) {
    // The checksum in the body covers the first 12 characters of the request: lead, address and
    // the nine body characters before it.
    out.changes.clearEnergy = true;
    answer = "!" + raw::Hex2(m.address());
  } else {
    return std::nullopt;
  }
  // The CR is appended here, so each answer builder returns its text without it.
  out.answer = ToBytes(answer + kCR);
  return out;
}

}  // namespace sim
