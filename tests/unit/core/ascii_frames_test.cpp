/*
 * Checks the ASCII protocol's request builders byte for byte, the two-digit checksum that
 * ClearEnergy ends with, and the checks applied to model and energy answers in a receive buffer.
 * Requests are compared as hex text. Answers are laid into a buffer with Rx and passed to
 * CheckReadModel or CheckReadEnergy, which return a Check value.
 */
#include "link/ascii_frames.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace km52t::ascii {
namespace {

using testing::Chars;
using testing::Hex;
using testing::HexText;
using testing::Rx;

// Each request is a lead character, two upper-case hex digits of the address, the command, and a
// carriage return. ClearEnergy adds ten digits, the last two being the AsciiSum of the twelve
// bytes before them: "&01+00000000" adds up to 562, and 562 mod 256 = 0x32. With rate code 0,
// WriteParams puts byte 0x00 where the rate digit goes rather than '0', so that frame is spelled
// out byte by byte.
TEST(AsciiRequests, Bytes) {
  const struct {
    const char* name;
    Bytes frame;
    Bytes expected;
  } cases[] = {
      {"ReadModel 1", ReadModel(1), Hex("24 30 31 4D 0D")},
      {"broadcast ReadModel", ReadModel(0), Chars("$00M\r")},
      {"ReadEnergy 0x1A, upper-case digits", ReadEnergy(0x1A), Chars("#1AZ\r")},
      {"ReadParams 0xAB", ReadParams(0xAB), Chars("$AB2\r")},
      {"ReadMeasure 0x1F", ReadMeasure(0x1F), Chars("#1FA\r")},
      {"ReadPhasePower 0xF9", ReadPhasePower(0xF9), Chars("#F9P\r")},
      {"ClearEnergy 1", ClearEnergy(1), Chars("&01+0000000032\r")},
      {"ClearEnergy 0xFA", ClearEnergy(0xFA), Chars("&FA+0000000058\r")},
      {"WriteParams 1 to 5 at 9600", WriteParams(1, 5, 6), Chars("%0105000601\r")},
      {"WriteParams 0xF9 to 0x1B at 19200", WriteParams(0xF9, 0x1B, 7), Chars("%F91B000701\r")},
      {"WriteParams, rate without a code", WriteParams(1, 5, 0),
       Bytes{'%', '0', '1', '0', '5', '0', '0', '0', 0x00, '0', '1', '\r'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing hex text rather than byte vectors makes a failure print both frames in full.
    EXPECT_EQ(HexText(c.frame), HexText(c.expected));
  }
  // ClearEnergy is 1 + 2 + 1 + 10 + 1 = 15 bytes: lead, address, '+', ten digits and CR.
  EXPECT_EQ(ClearEnergy(1).size(), 15u);
  EXPECT_EQ(WriteParams(1, 5, 6).size(), 12u);
}

// AsciiSum(data, n) adds the first n bytes modulo 256 and writes the result as two upper-case hex
// digits. For example, FF + 01 = 0x100 wraps to "00". With n = 0 nothing is added.
TEST(AsciiSum, TwoUpperCaseDigitsOfTheSumModulo256) {
  const Bytes clear = Chars("&01+00000000");  // codes add up to 562
  EXPECT_EQ(AsciiSum(clear, 12), (std::array<std::uint8_t, 2>{'3', '2'}));
  EXPECT_EQ(AsciiSum(Chars("!0000012C00000000"), 17), (std::array<std::uint8_t, 2>{'3', '7'}));
  EXPECT_EQ(AsciiSum(Hex("AB"), 1), (std::array<std::uint8_t, 2>{'A', 'B'}));
  EXPECT_EQ(AsciiSum(Hex("05"), 1), (std::array<std::uint8_t, 2>{'0', '5'}));
  EXPECT_EQ(AsciiSum(Hex("FF 01"), 2), (std::array<std::uint8_t, 2>{'0', '0'}));
  EXPECT_EQ(AsciiSum(clear, 0), (std::array<std::uint8_t, 2>{'0', '0'}));
  EXPECT_EQ(AsciiSum(clear, 1000), AsciiSum(clear, 12));  // stops at the end
}

// AddressAt reads "19" as 16 * 1 + 9 = 25.
TEST(AsciiChecks, ReadModelLead) {
  const RxBuffer b = Rx(Chars("!196534\r"));
  EXPECT_EQ(CheckReadModel(b), Check::Ok);
  EXPECT_EQ(AddressAt(b, 1), 25);
  EXPECT_EQ(CheckReadModel(Rx(Chars("?196534\r"))), Check::BadLead);
  EXPECT_EQ(CheckReadModel(Rx(Chars("!"))), Check::Ok);  // nothing but the lead is tested
}

// CheckReadEnergy compares b17..b18 with the AsciiSum of b0..b16. The CR at b19 is not required.
TEST(AsciiChecks, ReadEnergySum) {
  const struct {
    const char* frame;
    Check expected;
  } cases[] = {
      {"!0000012C0000000037\r", Check::Ok},
      {"!0000012C0000000037", Check::Ok},  // the end is not tested
      {"!0000012C0000000073\r", Check::BadSum},
      {"!0000012D0000000037\r", Check::BadSum},
      {"#0000012C0000000037\r", Check::BadSum},  // the lead is inside the sum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(CheckReadEnergy(Rx(Chars(c.frame))), c.expected);
  }
  // A sum of 0x4D must come as "4D", not "4d".
  EXPECT_EQ(CheckReadEnergy(Rx(Chars("!000000FF000000004D\r"))), Check::Ok);
  // The digits are compared byte for byte, so a lower-case digit fails even though it names the
  // same value.
  EXPECT_EQ(CheckReadEnergy(Rx(Chars("!000000FF000000004d\r"))), Check::BadSum);
}

}  // namespace
}  // namespace km52t::ascii
