/*
 * Tests the correction of the range text field, the address taken from that text, and the status
 * panel texts. RangeCorrection returns a replacement only when the text needs one. Unparseable
 * text and numbers of 256 and up become "255", while empty or negative text becomes "0". Values
 * within 0..255 stay, even with decimals, blanks or a plus sign. Each panel text exists only for a
 * value it knows.
 */
#include <gtest/gtest.h>

#include "detect/range_rule.h"
#include "shared/status_texts.h"

namespace km52t {
namespace {

TEST(RangeRule, CorrectsEveryTextToANumberBelow256) {
  const std::pair<const char*, const char*> cases[] = {
      // text, what it becomes ("" = stays)
      {"300", "255"}, {"", "0"},    {"a", "255"},           {"-4", "0"},    {"0", "0"},
      {"255", ""},    {"1", ""},    {"255.9", ""},          {"256", "255"}, {" 12 ", ""},
      {"+7", ""},     {"0.5", ""},  {"-0.5", "0"},          {"12a", "255"}, {"1.2.3", "255"},
      {"-", "255"},   {".", "255"}, {"99999999999", "255"},
  };
  for (const auto& [text, expected] : cases) {
    const auto fixed = RangeCorrection(text);
    // An empty expectation, or one equal to the input, means no correction may come back; value_or
    // prints any that did.
    if (*expected == '\0' || std::string(expected) == text) {
      EXPECT_FALSE(fixed.has_value()) << '"' << text << "\" -> " << fixed.value_or("");
    } else {
      ASSERT_TRUE(fixed.has_value()) << text;
      EXPECT_EQ(*fixed, expected) << text;
    }
  }
}

TEST(RangeRule, AddressRoundsHalfToEvenAndNarrowsTo255) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. 255.5 would round to 256 and is
  // narrowed to 255; unparseable text gives 0.
  const std::pair<const char*, int> cases[] = {
      {"1", 1},       {"2.5", 2}, {"3.5", 4},   {"254.5", 254}, {"255.5", 255},
      {"255.9", 255}, {"0", 0},   {" 20 ", 20}, {"x", 0},
  };
  for (const auto& [text, address] : cases) EXPECT_EQ(RangeAddress(text), address) << text;
}

// Only the listed values have a text: COM3 but not ports 0 or 9, "2400,n,8,1" but not even parity
// or an empty string, protocols 1..3 but not 0.
TEST(StatusTexts, PanelsKnowOnlyTheirValues) {
  EXPECT_EQ(PortPanelText(3).value(), "串口：COM3");
  EXPECT_FALSE(PortPanelText(0));
  EXPECT_FALSE(PortPanelText(9));
  EXPECT_EQ(RatePanelText("2400,n,8,1").value(), "波特率：2400B");
  EXPECT_FALSE(RatePanelText("2400,e,8,1"));
  EXPECT_FALSE(RatePanelText(""));
  EXPECT_EQ(ProtocolPanelText(1).value(), "ASCII通讯");
  EXPECT_EQ(ProtocolPanelText(2).value(), "十六进制通讯");
  EXPECT_EQ(ProtocolPanelText(3).value(), "MODBUS通讯");
  EXPECT_FALSE(ProtocolPanelText(0));
}

}  // namespace
}  // namespace km52t
