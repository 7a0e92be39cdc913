#include "shared/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace km52t {
namespace {

TEST(FormatReading, ZeroPointZeroHashHashHash) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {1.25, "1.25"},
      {1.23456, "1.2346"},
      {220.0, "220.0"},
      {1250.0, "1250.0"},
      {-0.5, "-0.5"},
      {-1.25, "-1.25"},
      {1.0, "1.0"},
      {3.2767, "3.2767"},
      {0.1, "0.1"},
      {12345.678, "12345.678"},
      {16777216.0, "16777216.0"},
      // Rounding works on the 15-digit decimal form, half away from zero:
      // 1.00005 is 1.0000499... in binary but reads "1.00005".
      {1.00005, "1.0001"},
      {-1.00005, "-1.0001"},
      {1.00015, "1.0002"},
      {0.99995, "1.0"},
      {9.99995, "10.0"},
      {0.00005, "0.0001"},
      {1.23454, "1.2345"},
      // Values that round to zero carry no sign.
      {0.00004, "0.0"},
      {-0.00004, "0.0"},
      {-0.0, "0.0"},
      {-0.00005, "-0.0001"},
      // The binary noise of the scaling beyond 15 digits is no value.
      {3 / 10000.0 * 2.5, "0.0008"},
      {0.5016 * 1250, "627.0"},
      {0.2512 * 3 * 1250, "942.0"},
      {1234567.89012, "1234567.8901"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatReading(c.v), c.text);
  }
}

TEST(FormatReading, ValuesAsTheDecodersComputeThem) {
  // Voltage raw 8800 of 10000 at 250 V.
  EXPECT_EQ(FormatReading(8800 / 10000.0 * 250 * 1), "220.0");
  // Energy: 10800 counts with K = 1250, and the total of 2.5 and 3.0.
  EXPECT_EQ(FormatReading(10800.0 * 1250 / 10800000), "1.25");
  EXPECT_EQ(FormatReading(2.5 - 3.0), "-0.5");
  EXPECT_EQ(FormatReading(10800000.0 * 1 / 10800000), "1.0");
  // Power raw one below 0xFFFF with K = 1250.
  EXPECT_EQ(FormatReading(-1 / 10000.0 * 1250), "-0.125");
}

TEST(FormatFrequency, ZeroPointZeroHash) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {50.0, "50.0"},  {49.99, "49.99"}, {0.0, "0.0"},      {50.5, "50.5"},
      {1.234, "1.23"}, {49.995, "50.0"}, {49.985, "49.99"}, {-0.004, "0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatFrequency(c.v), c.text);
  }
  EXPECT_EQ(FormatFrequency(4999 / 100.0), "49.99");
  EXPECT_EQ(FormatFrequency(5000 / 100.0), "50.0");
}

TEST(FormatPlain, NoTrailingZeros) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {5.0, "5"},
      {1.5, "1.5"},
      {250.0, "250"},
      {0.0, "0"},
      {-0.0, "0"},
      {-1.5, "-1.5"},
      {1000.0, "1000"},
      {2000.5, "2000.5"},
      {15 / 10.0, "1.5"},
      {3 / 10.0, "0.3"},
      {0.1 + 0.2, "0.3"},
      {65535.0, "65535"},
      {1e20, "100000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatPlain(c.v), c.text);
  }
}

TEST(Formats, NonFiniteValuesDoNotCrash) {
  EXPECT_FALSE(FormatReading(std::numeric_limits<double>::infinity()).empty());
  EXPECT_FALSE(FormatReading(std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_FALSE(FormatPlain(-std::numeric_limits<double>::infinity()).empty());
  // Fifteen digits of the largest double round past it; the value still shows.
  const double most = std::numeric_limits<double>::max();
  EXPECT_EQ(FormatPlain(most).substr(0, 6), "179769");
  EXPECT_EQ(FormatPlain(-most).substr(0, 7), "-179769");
  EXPECT_EQ(FormatPlain(-most).size(), 310u);
  const std::string largest = FormatReading(double{std::numeric_limits<float>::max()});
  EXPECT_EQ(largest.substr(0, 7), "3402823");
  EXPECT_EQ(largest.size(), 39u + 2u);  // 39 digits and ".0"
  EXPECT_EQ(largest.substr(largest.size() - 2), ".0");
}

}  // namespace
}  // namespace km52t
