// The inverse of the windows' decoding rules.

#include "sim/lib/raw_fields.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace {

using namespace sim::raw;
using sim::testing::OnesComplementValue;
using sim::testing::SignMagnitudeValue;

TEST(RawFields, SignRulesOfTheTwoBinaryProtocols) {
  struct Case {
    long counts;
    std::uint16_t ones, signMagnitude;
  };
  // -12345 is 65535 - 12345 = 0xCFC6 in ones' complement and 0x8000 | 0x3039 = 0xB039 in
  // sign-magnitude; 40000 and -40000 saturate at plus or minus 32767.
  const Case cases[] = {
      {0, 0x0000, 0x0000},      {1, 0x0001, 0x0001},      {-1, 0xFFFE, 0x8001},
      {32767, 0x7FFF, 0x7FFF},  {-32767, 0x8000, 0xFFFF}, {40000, 0x7FFF, 0x7FFF},
      {-40000, 0x8000, 0xFFFF}, {-12345, 0xCFC6, 0xB039},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    EXPECT_EQ(AsOnesComplement(c.counts), c.ones);
    EXPECT_EQ(AsSignMagnitude(c.counts), c.signMagnitude);
    // Read back, each field gives the count clamped to plus or minus 32767, so both rules share
    // one range.
    const long kept = std::clamp(c.counts, -32767L, 32767L);
    EXPECT_EQ(OnesComplementValue(c.ones), kept);
    EXPECT_EQ(SignMagnitudeValue(c.signMagnitude), kept);
  }
}

TEST(RawFields, UnsignedFieldsUseTheWholeRange) {
  EXPECT_EQ(AsUnsigned(40000), 0x9C40);
  // 40000 fits below 0xFFFF, while 70000 saturates and -5 clamps to 0.
  EXPECT_EQ(AsUnsigned(70000), 0xFFFF);
  EXPECT_EQ(AsUnsigned(-5), 0x0000);
  // Counts scale a fraction by 10000 and round half away from zero: -0.00005 is -0.5, giving -1.
  EXPECT_EQ(Counts(0.88), 8800);
  EXPECT_EQ(Counts(-0.00005), -1);  // half away from zero
  // Far beyond full scale a reading stays at the end of its own sign.
  EXPECT_EQ(AsUnsigned(Counts(1e300)), 0xFFFF);
  EXPECT_EQ(AsOnesComplement(Counts(-1e300)), AsOnesComplement(-32767));
  EXPECT_EQ(AsSignMagnitude(Counts(1e300)), AsSignMagnitude(32767));
  // A zero full scale gives fraction 0 instead of a division by zero.
  EXPECT_EQ(Fraction(220.0, 0.0), 0.0);
}

TEST(RawFields, AsciiReadings) {
  struct Case {
    double fraction;
    const char* text;
  };
  // Sign, one digit, point and four decimals; -0.00001 rounds to zero and shows as +, and past
  // 9.9999 the text stays there.
  const Case cases[] = {{0.88, "+0.8800"},     {-0.24, "-0.2400"},   {0.0, "+0.0000"},
                        {-0.00001, "+0.0000"}, {1.23456, "+1.2346"}, {12.0, "+9.9999"},
                        {-12.0, "-9.9999"},    {0.00005, "+0.0001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(AsciiReading(c.fraction), c.text);
  }
  // Hex8 pads to eight upper-case digits, and Hex2 to two.
  EXPECT_EQ(Hex8(0x2A30), "00002A30");
  EXPECT_EQ(Hex8(0xFFFFFFFFu), "FFFFFFFF");
  EXPECT_EQ(Hex2(0x0F), "0F");
}

}  // namespace
