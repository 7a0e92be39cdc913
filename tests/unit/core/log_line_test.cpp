/*
 * Tests the text line logged for each frame sent or received. Each line holds a "TX:" or "RX:"
 * tag, the frame as hex bytes or as raw characters, a run of blanks that depends on the line's
 * shape, the time as hh:mm:ss, and CR LF. The cases compare whole strings, so any change in
 * spacing fails them. The last test checks that bytes shown as characters map one-to-one onto
 * Latin-1 code points written as UTF-8.
 */
#include "link/log_line.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace km52t {
namespace {

using testing::Chars;
using testing::Hex;

// One fixed time, so every expected line ends in "09:05:07\r\n".
constexpr TimeOfDay kTime{9, 5, 7};

TEST(LogLine, TimeAndByteTexts) {
  // Each field is zero-padded to two digits, so {9, 5, 7} gives "09:05:07".
  EXPECT_EQ(TimeText({9, 5, 7}), "09:05:07");
  EXPECT_EQ(TimeText({0, 0, 0}), "00:00:00");
  EXPECT_EQ(TimeText({23, 59, 59}), "23:59:59");
  // Two upper-case hex digits, with the leading zero kept.
  EXPECT_EQ(Hh(0x0A), "0A");
  EXPECT_EQ(Hh(0xA0), "A0");
  EXPECT_EQ(Hh(0x0D), "0D");
  EXPECT_EQ(Hh(0x00), "00");
  EXPECT_EQ(Hh(0xFF), "FF");
}

// The blank runs differ by shape: seven after a byte list, six after joined or RX hex, five after
// RX characters. With no bytes, RX hex drops the blank after its tag, while joined TX keeps it.
TEST(LogLine, Shapes) {
  const struct {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"TX byte list, MODBUS broadcast", TxByteListLine(Hex("00 03 00 00 00 01 85 DB"), kTime),
       "TX: 00 03 00 00 00 01 85 DB       09:05:07\r\n"},
      {"TX joined, address search", TxJoinedLine(Hex("01 03 00 00 00 01 84 0A"), kTime),
       "TX: 01 03 00 00 00 01 84 0A      09:05:07\r\n"},
      {"TX joined, hexadecimal broadcast", TxJoinedLine(Hex("4C 57 00 20 00 20 0D"), kTime),
       "TX: 4C 57 00 20 00 20 0D      09:05:07\r\n"},
      {"RX hexadecimal", RxHexLine(Hex("01 03 02 65 12 13 19"), kTime),
       "RX: 01 03 02 65 12 13 19      09:05:07\r\n"},
      {"RX characters, CR kept", RxCharLine(Chars("!196534\r"), kTime),
       "RX: !196534\r     09:05:07\r\n"},
      {"TX characters, CR kept", TxCharLine(Chars("$01M\r"), kTime),
       "TX: $01M\r      09:05:07\r\n"},
      {"TX broadcast ASCII, no CR inside", TxBroadcastAsciiLine(kTime),
       "TX: $00M      09:05:07\r\n"},
      {"RX of no bytes", RxHexLine({}, kTime), "RX:      09:05:07\r\n"},
      {"TX joined of no bytes", TxJoinedLine({}, kTime), "TX:       09:05:07\r\n"},
      {"TX joined of one byte", TxJoinedLine(Hex("0A"), kTime), "TX: 0A      09:05:07\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.line, c.expected);
  }
}

// Counts UTF-8 code points: every byte of a frame must stay one character.
std::size_t CodePoints(const std::string& s) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx).
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// Bytes below 0x80 stay one byte; 0x80..0xFF become two-byte sequences, so 0xE9 gives C3 A9.
TEST(LogLine, BytesAbove127ShowAsLatin1) {
  EXPECT_EQ(BytesAsChars(Hex("E9")), "\xC3\xA9");  // é
  EXPECT_EQ(BytesAsChars(Hex("80")), "\xC2\x80");
  EXPECT_EQ(BytesAsChars(Hex("A0")), "\xC2\xA0");
  EXPECT_EQ(BytesAsChars(Hex("FF")), "\xC3\xBF");  // ÿ
  EXPECT_EQ(BytesAsChars(Hex("7F")), "\x7F");
  // The CR byte 0D stays raw inside the character line.
  EXPECT_EQ(RxCharLine(Hex("21 E9 0D"), kTime), "RX: !\xC3\xA9\r     09:05:07\r\n");

  // All 256 values give 128 one-byte and 128 two-byte characters: 384 bytes and 256 code points.
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  const std::string text = BytesAsChars(all);
  EXPECT_EQ(CodePoints(text), 256u);
  EXPECT_EQ(text.size(), 128u + 2 * 128u);
}

}  // namespace
}  // namespace km52t
