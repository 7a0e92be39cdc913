// The number texts of the boxes, the readers of typed numbers, the rate texts
// and the calibration frames' number fields. Input: a float, a double and two
// 64-bit values (their bytes as given), then a text.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calib/cal_frames.h"
#include "detect/range_rule.h"
#include "fuzz_support.h"
#include "link/baud.h"
#include "shared/decimal_text.h"
#include "shared/number_format.h"
#include "shared/status_texts.h"

namespace km52t::fuzz {
namespace {

// v starts zeroed, so any bytes of T that memcpy does not fill stay zero; the bytes that are
// copied keep the machine's byte order.
template <typename T>
T Take(Input& in) {
  T v{};
  const auto bytes = in.take(sizeof v);
  std::memcpy(&v, bytes.data(), bytes.size());
  return v;
}

// Both formatters are checked: FormatReading keeps at most 4 decimals and FormatFrequency at most
// 2. The text must hold a point with at least one decimal and must read back within half a unit in
// its last allowed decimal, plus a relative slack of 1e-6.
void Readings(double v) {
  // NaN and the infinities make no claim on the text, so they are skipped.
  if (!std::isfinite(v)) return;
  for (int maxDecimals : {4, 2}) {
    const std::string s = maxDecimals == 4 ? FormatReading(v) : FormatFrequency(v);
    const std::size_t point = s.find('.');
    FUZZ_EXPECT(point != std::string::npos);
    const std::size_t decimals = s.size() - point - 1;
    FUZZ_EXPECT(decimals >= 1 && decimals <= static_cast<std::size_t>(maxDecimals));
    FUZZ_EXPECT(s != "-0.0");
    const double back = std::strtod(s.c_str(), nullptr);
    // For example, v = 2.0 with 4 decimals allows 0.00005 + 0.000002 = 0.000052 between the text's
    // value and v.
    FUZZ_EXPECT(std::fabs(back - v) <= 0.5 * std::pow(10.0, -maxDecimals) + std::fabs(v) * 1e-6);
  }
}

// FormatPlain runs on every value, NaN and infinities included, but only a finite value's text is
// checked.
void Plain(double v) {
  const std::string s = FormatPlain(v);
  if (!std::isfinite(v)) return;
  // The text reads back as a typed number, equal to fifteen significant digits.
  const auto back = ReadDecimal(s);
  FUZZ_EXPECT(back.has_value());
  // The relative bound 1e-14 leaves room for fifteen significant digits, so 123.456 may be off by
  // at most about 1.2e-12.
  FUZZ_EXPECT(std::fabs(*back - v) <= std::fabs(v) * 1e-14);
}

void Typed(const std::string& text) {
  const auto value = ReadDecimal(text);
  if (value) {
    // Any text ReadDecimal accepts holds only spaces, signs, points and digits, and it gives the
    // same double as strtod.
    FUZZ_EXPECT(text.find_first_not_of(" +-.0123456789") == std::string::npos);
    FUZZ_EXPECT(*value == std::strtod(text.c_str(), nullptr));
  }
  // A corrected range box needs no second correction.
  const auto fixed = RangeCorrection(text);
  if (fixed) {
    const auto again = RangeCorrection(*fixed);
    // The second pass may decline or give back the same text, but never a different one.
    FUZZ_EXPECT(!again || *again == *fixed);
  }
  // For any text at all, the address stays within one byte.
  const int address = RangeAddress(text);
  FUZZ_EXPECT(address >= 0 && address <= 255);

  const std::uint8_t code = BaudCode(text);
  // 0 stands for no rate; every other code lies in 3..7 and maps back to exactly this text.
  FUZZ_EXPECT(code == 0 || (code >= 3 && code <= 7));
  if (code) FUZZ_EXPECT(RateTextOfCode(code) == text);
  if (const auto settings = SettingsOfRateText(text)) {
    FUZZ_EXPECT(RateTextOfSettings(*settings) == text);
    // value_or(0) means that settings with no baud must still give a positive frame gap.
    FUZZ_EXPECT(FrameGapMs(BaudOfSettings(*settings).value_or(0)) > 0);
  }
  if (const auto rate = RateTextOfSettings(text)) {
    FUZZ_EXPECT(SettingsOfRateText(*rate) == text);
    FUZZ_EXPECT(RatePanelText(text).has_value());
  }
}

// The power value must fit three bytes, so 0..16777215, stored high byte first in f[6..8]:
// 0x123456 gives 0x12, 0x34, 0x56. The phase value must fit one byte, and the channel must fit one
// byte in both.
void Calibration(long long channel, long long value) {
  const bool channelFits = channel >= 0 && channel <= 255;
  const auto power = cal::CalPower(channel, value);
  FUZZ_EXPECT(power.has_value() == (channelFits && value >= 0 && value <= 16777215));
  if (power) {
    const Bytes& f = *power;
    FUZZ_EXPECT(f.size() == 9 && f[4] == 0x0E && f[5] == channel);
    FUZZ_EXPECT((f[6] << 16 | f[7] << 8 | f[8]) == value);
  }
  const auto phase = cal::CalPhase(channel, value);
  FUZZ_EXPECT(phase.has_value() == (channelFits && value >= 0 && value <= 255));
  if (phase) FUZZ_EXPECT(phase->size() == 7 && (*phase)[5] == channel && (*phase)[6] == value);
  // Only the low byte of channel picks the command; CalPlain may refuse a code, but any frame it
  // does give ends with that byte.
  const auto code = static_cast<cal::CalCommand>(channel & 0xFF);
  const auto plain = cal::CalPlain(code);
  if (plain) FUZZ_EXPECT(plain->size() == 5 && (*plain)[4] == (channel & 0xFF));
}

}  // namespace

// The input is read in this order: a float of 4 bytes, a double of 8, two long longs, and then the
// rest as text. The float is widened to double for Readings, and channel is also used as the port
// number.
void Run(Input& in) {
  Readings(Take<float>(in));
  const auto plain = Take<double>(in);
  Readings(plain);
  Plain(plain);
  const auto channel = Take<long long>(in);
  const auto value = Take<long long>(in);
  Calibration(channel, value);
  const auto textBytes = in.rest();
  Typed(std::string(textBytes.begin(), textBytes.end()));
  const auto commPort = static_cast<int>(channel);
  // The port panel text exists exactly for ports 1 to 8.
  FUZZ_EXPECT(PortPanelText(commPort).has_value() == (commPort >= 1 && commPort <= 8));
}

}  // namespace km52t::fuzz
