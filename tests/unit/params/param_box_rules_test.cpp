/*
 * Checks the parameter boxes' range rules. RangeFix gives the text a box must be changed to, or
 * nothing when the text stands, and WholeValue gives the whole number a write sends.
 */
#include <gtest/gtest.h>

#include "params/param_box_rules.h"

namespace km52t::params {
namespace {

// Addresses are held to 1..249. The auto-upload box keeps 0 and 10..65535, turning 1 to 9 into 0
// and an empty box into 10.
TEST(ParamBoxRules, EachBoxEndsWithinItsRange) {
  struct Case {
    const BoxRange* range;
    const char* text;
    const char* becomes;  // nullptr: the text stands
  };
  const Case cases[] = {
      {&kAddressRange, "", "1"},           {&kAddressRange, "0", "1"},
      {&kAddressRange, "250", "249"},      {&kAddressRange, "300", "249"},
      {&kAddressRange, "249", nullptr},    {&kAddressRange, "1", nullptr},
      {&kAddressRange, "abc", "1"},        {&kVoltRatioRange, "1500", "1000"},
      {&kVoltRatioRange, "1000", nullptr}, {&kCurrRatioRange, "2500", "2000"},
      {&kCurrRatioRange, "1500", nullptr}, {&kCurrRatioRange, "0", "1"},
      {&kCurrRatioRange, "1.5", nullptr},  {&kAutoUploadRange, "", "10"},
      {&kAutoUploadRange, "5", "0"},       {&kAutoUploadRange, "0", nullptr},
      {&kAutoUploadRange, "10", nullptr},  {&kAutoUploadRange, "65536", "65535"},
      {&kAutoUploadRange, "9", "0"},
  };
  for (const Case& c : cases) {
    const auto fixed = RangeFix(c.text, *c.range);
    if (c.becomes)
      EXPECT_EQ(fixed, std::string(c.becomes)) << c.text;
    else
      EXPECT_FALSE(fixed) << c.text << " became " << fixed.value_or("");
  }
}

// The fraction is cut off, and empty or negative text gives 0.
TEST(ParamBoxRules, AWriteTakesTheWholeNumber) {
  EXPECT_EQ(WholeValue("250"), 250u);
  EXPECT_EQ(WholeValue("1.5"), 1u);
  EXPECT_EQ(WholeValue("65535"), 65535u);
  EXPECT_EQ(WholeValue(""), 0u);
  EXPECT_EQ(WholeValue("-3"), 0u);
}

}  // namespace
}  // namespace km52t::params
