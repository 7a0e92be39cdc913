// Message log lines of any frame, given as an exact-size buffer. Input: three
// signed bytes of the time of day, then the frame.

#include <string>

#include "fuzz_support.h"
#include "link/log_line.h"
#include "support/reference_frames.h"

namespace km52t::fuzz {
namespace {

// Builds the expected hex text: two hex digits per byte, blank-separated, with a trailing blank
// only when asked. For example, {1, 2} gives "01 02 " or "01 02".
std::string HexEach(std::span<const std::uint8_t> bytes, bool blankAfterLast) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto hh = reference::HexText(bytes[i]);
    s.push_back(static_cast<char>(hh[0]));
    s.push_back(static_cast<char>(hh[1]));
    if (blankAfterLast || i + 1 < bytes.size()) s.push_back(' ');
  }
  return s;
}

// Reads the characters back: one or two UTF-8 bytes for each Latin-1 code.
bool DecodesTo(const std::string& text, std::span<const std::uint8_t> bytes) {
  // k counts the decoded characters and must end equal to the number of bytes.
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++k) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    unsigned code = c;
    if (c >= 0x80) {
      // Only the lead bytes C2 and C3 pass, which covers codes 0x80–0xFF. For example, C3 A9 gives
      // (3 << 6) | 0x29 = 0xE9.
      if ((c & 0xFE) != 0xC2 || i + 1 == text.size()) return false;
      const auto next = static_cast<std::uint8_t>(text[++i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (c & 0x1F) << 6 | (next & 0x3F);
    }
    if (k >= bytes.size() || bytes[k] != code) return false;
  }
  return k == bytes.size();
}

}  // namespace

void Run(Input& in) {
  // The bytes are read as signed so that negative fields also reach TimeText.
  const TimeOfDay t{static_cast<std::int8_t>(in.byte()), static_cast<std::int8_t>(in.byte()),
                    static_cast<std::int8_t>(in.byte())};
  const Bytes frame = Exact(in.rest());

  const std::string time = TimeText(t);
  const auto inRange = [](int v) { return v >= 0 && v <= 99; };
  // The hh:mm:ss shape is only checked when every field fits in two digits.
  if (inRange(t.hour) && inRange(t.minute) && inRange(t.second))
    FUZZ_EXPECT(time.size() == 8 && time[2] == ':' && time[5] == ':');
  const std::string end = time + "\r\n";

  // RX lines pad with five blanks and TX lines with six; only TxJoinedLine drops the blank after
  // the last byte.
  FUZZ_EXPECT(RxHexLine(frame, t) == "RX: " + HexEach(frame, true) + "     " + end);
  FUZZ_EXPECT(TxByteListLine(frame, t) == "TX: " + HexEach(frame, true) + "      " + end);
  FUZZ_EXPECT(TxJoinedLine(frame, t) == "TX: " + HexEach(frame, false) + "      " + end);
  FUZZ_EXPECT(TxBroadcastAsciiLine(t) == "TX: $00M      " + end);

  const std::string chars = BytesAsChars(frame);
  // Each frame byte must come back as its Latin-1 character, encoded in UTF-8.
  FUZZ_EXPECT(DecodesTo(chars, frame));
  FUZZ_EXPECT(RxCharLine(frame, t) == "RX: " + chars + "     " + end);
  FUZZ_EXPECT(TxCharLine(frame, t) == "TX: " + chars + "      " + end);
  if (!frame.empty()) FUZZ_EXPECT(Hh(frame[0]) == HexEach(std::span(frame).first(1), false));
}

}  // namespace km52t::fuzz
