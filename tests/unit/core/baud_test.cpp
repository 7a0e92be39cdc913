/*
 * Checks the table that ties each rate text to its rate code, serial settings string, baud rate
 * and frame gap, in both directions. Texts, codes and settings outside the table give code 0 or no
 * value.
 */
#include "link/baud.h"

#include <gtest/gtest.h>

namespace km52t {
namespace {

// In every row the gap times the baud is 480000, so 9600 gives 50 ms and 19200 gives 25 ms.
TEST(Baud, RateTable) {
  const struct {
    const char* rateText;
    std::uint8_t code;
    const char* settings;
    int baud;
    int gapMs;
  } rates[] = {
      {"1200B", 3, "1200,n,8,1", 1200, 400},   {"2400B", 4, "2400,n,8,1", 2400, 200},
      {"4800B", 5, "4800,n,8,1", 4800, 100},   {"9600B", 6, "9600,n,8,1", 9600, 50},
      {"19200B", 7, "19200,n,8,1", 19200, 25},
  };
  for (const auto& r : rates) {
    SCOPED_TRACE(r.rateText);
    EXPECT_EQ(BaudCode(r.rateText), r.code);
    EXPECT_EQ(RateTextOfCode(r.code), r.rateText);
    EXPECT_EQ(SettingsOfRateText(r.rateText), r.settings);
    EXPECT_EQ(RateTextOfSettings(r.settings), r.rateText);
    EXPECT_EQ(BaudOfSettings(r.settings), r.baud);
    EXPECT_EQ(FrameGapMs(r.baud), r.gapMs);
  }
}

// Matching is exact, with no trimming, case folding or bare numbers, and only codes 3 to 7 have a
// rate. A zero or negative baud gives a gap of 0.
TEST(Baud, UnknownTextsAndCodes) {
  for (const char* text : {"", "9600", "9600b", "38400B", " 9600B"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BaudCode(text), 0);
    EXPECT_EQ(SettingsOfRateText(text), std::nullopt);
  }
  for (std::uint8_t code : {0, 1, 2, 8, 255}) EXPECT_EQ(RateTextOfCode(code), std::nullopt);
  for (const char* s : {"", "9600,N,8,1", "9600,n,8,2", "9600B"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(RateTextOfSettings(s), std::nullopt);
    EXPECT_EQ(BaudOfSettings(s), std::nullopt);
  }
  EXPECT_EQ(FrameGapMs(0), 0);
  EXPECT_EQ(FrameGapMs(-9600), 0);
}

}  // namespace
}  // namespace km52t
