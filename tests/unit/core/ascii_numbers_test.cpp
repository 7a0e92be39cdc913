#include "link/ascii_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "link/ascii_frames.h"
#include "test_bytes.h"

namespace km52t {
namespace {

using testing::Chars;
using testing::Rx;

RxBuffer Field(std::string_view text, std::size_t at = 0) {
  RxBuffer b{};
  for (std::size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<std::uint8_t>(text[i]);
  return b;
}

TEST(HexToByte, DigitsLettersAndDamagedCodes) {
  const struct {
    std::uint8_t c;
    std::uint8_t value;
  } cases[] = {
      {'0', 0},    {'9', 9},  {'A', 10}, {'F', 15},
      {'a', 42},   {'f', 47},                        // lower case is not a digit
      {':', 3},    {'@', 9},                         // between the digits and "A": code - 55
      {'/', 0},    {' ', 0},  {0x00, 0}, {0x0D, 0},  // below "0": 0, never negative
      {0xFF, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(HexToByte(c.c), c.value);
  }
}

TEST(HexToSng, FollowsTheSameRuleWithoutClamping) {
  EXPECT_EQ(HexToSng('9'), 9.0f);
  EXPECT_EQ(HexToSng('A'), 10.0f);
  EXPECT_EQ(HexToSng('F'), 15.0f);
  EXPECT_EQ(HexToSng('a'), 42.0f);
  EXPECT_EQ(HexToSng(' '), -23.0f);
}

TEST(AsciiAddress, TwoDigitsSixteenTimesFirstPlusSecond) {
  EXPECT_EQ(ascii::AddressAt(Field("!196534", 0), 1), 25);
  EXPECT_EQ(ascii::AddressAt(Field("!FF"), 1), 255);
  EXPECT_EQ(ascii::AddressAt(Field("!1F"), 1), 31);
  EXPECT_EQ(ascii::AddressAt(Field("!00"), 1), 0);
  // Past the end of the buffer reads as code 0, which decodes as 0.
  EXPECT_EQ(ascii::AddressAt(Field(""), kRxBufSize - 1), 0);
  EXPECT_EQ(ascii::AddressAt(Field(""), kRxBufSize + 100), 0);
  RxBuffer ones;
  ones.fill('1');
  EXPECT_EQ(ascii::AddressAt(ones, static_cast<std::size_t>(-1)), 0);  // no wrap to b0
}

TEST(Hex8ToDbl, UnsignedThirtyTwoBitCounts) {
  const struct {
    const char* digits;
    double value;
  } cases[] = {
      {"0000012C", 300.0},      {"FFFFFFFF", 4294967295.0}, {"80000000", 2147483648.0},
      {"00A4CB80", 10800000.0}, {"00000000", 0.0},          {"12345678", 305419896.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(Hex8ToDbl(Field(c.digits), 0), c.value);
    EXPECT_EQ(Hex8ToDbl(Field(c.digits, 9), 9), c.value);
  }
  // The highest start index still lies inside the buffer.
  EXPECT_EQ(Hex8ToDbl(Field("FFFFFFFF", 255), 255), 4294967295.0);
}

TEST(Hex8ToDbl, OnlyItsEightDigitsCount) {
  // Forward and reverse counts side by side, as in the energy answer.
  const RxBuffer b = Field("!0000012C00000001");
  EXPECT_EQ(Hex8ToDbl(b, 1), 300.0);
  EXPECT_EQ(Hex8ToDbl(b, 9), 1.0);
}

TEST(DecToSng, SignDigitPointAndFourDecimals) {
  // Each field decodes to the double nearest its decimal, as a literal reads:
  // single precision would miss 0.5016 and 0.2512.
  const struct {
    const char* field;
    double value;
  } cases[] = {
      {"+1.2345", 1.2345}, {"-0.0500", -0.05},  {" 0.0500", -0.05},  // any sign but "+" is negative
      {"+1x2345", 1.2345},                                           // the point is not looked at
      {"+9.9999", 9.9999}, {"+0.0000", 0.0},    {"-9.9999", -9.9999},
      {"+0.5016", 0.5016}, {"+0.2512", 0.2512}, {"-0.0003", -0.0003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DecToSng(Field(c.field), 0), c.value);
    EXPECT_EQ(DecToSng(Field(c.field, 57), 57), c.value);
  }
}

TEST(DecToSng, FieldsFollowEachOtherWithoutSeparators) {
  const RxBuffer b = Field("!+1.0000-0.2500+0.0001");
  EXPECT_EQ(DecToSng(b, 1), 1.0);
  EXPECT_EQ(DecToSng(b, 8), -0.25);
  EXPECT_EQ(DecToSng(b, 15), 0.0001);
}

}  // namespace
}  // namespace km52t
