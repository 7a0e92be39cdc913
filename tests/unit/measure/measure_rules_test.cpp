// The box rules and the poll plan of the measurement windows.

#include <gtest/gtest.h>

#include "measure/box_rules.h"
#include "measure/poll_plan.h"
#include "unit/core/test_bytes.h"

namespace km52t::measure {
namespace {

// Every code from 0 to 255 is flagged except the ten digit characters, so control codes, signs and
// the decimal point all count as bad keys.
TEST(BoxRules, KeyFlags) {
  for (int code = 0; code < 256; ++code) EXPECT_EQ(BadKey(code), code < '0' || code > '9') << code;
}

// BoxCorrection returns the text a box must be set to, or nothing when the text may stay. The
// voltage ratio is capped at 1000 and the current ratio at 2000, and anything below 1 becomes 1.
// With badKey set, a ratio box falls back to 1 unless it already reads "1", while a range box
// takes its fixed value: "250" for voltage, "5" for current.
TEST(BoxRules, Corrections) {
  struct Case {
    const BoxRule* rule;
    const char* text;
    bool badKey;
    const char* to;  // nullptr: the text stays
  } cases[] = {
      {&kVoltRatioRule, "1500", false, "1000"}, {&kVoltRatioRule, "1000", false, nullptr},
      {&kCurrRatioRule, "2500", false, "2000"}, {&kCurrRatioRule, "1999", false, nullptr},
      {&kCurrRatioRule, "0", false, "1"},       {&kVoltRatioRule, "", false, "1"},
      {&kVoltRatioRule, "0.5", false, "1"},     {&kVoltRatioRule, "2.5", false, nullptr},
      {&kVoltRatioRule, "abc", false, "1"},  // pasted: no number counts as below 1
      {&kVoltRatioRule, "12", true, "1"},       {&kVoltRatioRule, "1", true, nullptr},
      {&kCurrRatioRule, "20", true, "1"},       {&kVoltRangeRule, "400", false, nullptr},
      {&kVoltRangeRule, "", false, nullptr},    {&kVoltRangeRule, "400", true, "250"},
      {&kCurrRangeRule, "2.5", true, "5"},      {&kCurrRangeRule, "2.5", false, nullptr},
  };
  for (const Case& c : cases) {
    const auto to = BoxCorrection(*c.rule, c.text, c.badKey);
    if (c.to == nullptr) {
      EXPECT_FALSE(to) << c.text << " -> " << *to;
    } else {
      ASSERT_TRUE(to) << c.text;
      EXPECT_EQ(*to, c.to) << c.text;
      // Feeding a correction back in must yield nothing, so a rewritten box never triggers a
      // second rewrite.
      EXPECT_FALSE(BoxCorrection(*c.rule, *to, c.badKey)) << "a corrected text stays";
    }
  }
  // BoxValue reads 0 when no number can be parsed, which is why empty or pasted text counts as
  // below 1 in the ratio rules.
  EXPECT_EQ(BoxValue("2.5"), 2.5);
  EXPECT_EQ(BoxValue(""), 0.0);
  EXPECT_EQ(BoxValue("x"), 0.0);
}

// One expected poll cycle: the request sent at each step counter value, the groups the answer of
// that step blanks, and the shape the requests are sent in.
struct CycleCase {
  bool threePhase;
  std::uint8_t protocol;
  std::vector<Request> sent;  // by the step counter 1, 2, 3
  std::vector<std::uint8_t> blanks;
  TxShape shape;
};

// Step counters run 1..n and wrap with step % n + 1, so with three steps, step 3 is followed by 1.
// An answer is looked up under the counter that has already advanced, which is why
// AnsweredStep(next) must give back the step just sent.
TEST(PollPlan, CyclesStepAndAnswerUnderTheNextStep) {
  const CycleCase cases[] = {
      {false, 3, {Request::Measure1, Request::Energy1}, {kGroupA, kGroupC}, TxShape::ByteList},
      {false, 0, {Request::Measure1, Request::Energy1}, {kGroupA, kGroupC}, TxShape::ByteList},
      {true,
       1,
       {Request::AsciiMeasure, Request::AsciiPhasePower, Request::AsciiEnergy},
       {kGroupA, kGroupB, kGroupC},
       TxShape::Chars},
      {true,
       3,
       {Request::Scale3, Request::Measure3, Request::Energy3},
       {0, kGroupA | kGroupB, kGroupC},
       TxShape::Joined},
  };
  for (const CycleCase& c : cases) {
    const Cycle* cycle = CycleFor(c.threePhase, c.protocol);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->shape, c.shape);
    ASSERT_EQ(cycle->steps.size(), c.sent.size());
    const auto n = static_cast<std::uint8_t>(c.sent.size());
    for (std::uint8_t step = 1; step <= n; ++step) {
      EXPECT_EQ(cycle->steps[step - 1].request, c.sent[step - 1]);
      const std::uint8_t next = NextStep(*cycle, step);
      EXPECT_EQ(next, step % n + 1);
      const PollStep* answered = AnsweredStep(*cycle, next);
      ASSERT_NE(answered, nullptr);
      EXPECT_EQ(answered->request, c.sent[step - 1]);
      EXPECT_EQ(answered->blanks, c.blanks[step - 1]);
    }
    // Counter 0 means acquisition is off, and no step answers under it.
    EXPECT_EQ(AnsweredStep(*cycle, 0), nullptr) << "acquisition off";
  }
  // The three-phase protocol 2 cycle has a single ReadAll step. Its counter never moves from 1,
  // and every counter, 0 included, maps to that step with all three groups.
  const Cycle* hex = CycleFor(true, 2);
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(NextStep(*hex, 1), 1);
  for (std::uint8_t step : {0, 1, 2, 3}) {
    ASSERT_NE(AnsweredStep(*hex, step), nullptr);
    EXPECT_EQ(AnsweredStep(*hex, step)->request, Request::ReadAll);
    EXPECT_EQ(AnsweredStep(*hex, step)->blanks, kGroupA | kGroupB | kGroupC);
  }
  // Protocol 0 has a cycle for single phase, where it matches protocol 3, but none for three
  // phase.
  EXPECT_EQ(CycleFor(true, 0), nullptr);
}

TEST(PollPlan, Requests) {
  using testing::Chars;
  using testing::Hex;
  EXPECT_EQ(RequestBytes(Request::Scale3, 31), Hex("1F 03 00 00 00 07 07 B6"));
  EXPECT_EQ(RequestBytes(Request::Measure1, 1), Hex("01 03 00 48 00 0A 45 DB"));
  // In the ASCII requests the address is written as two hex digits, so 26 becomes 1A and 1 becomes
  // 01; each request ends in a carriage return.
  EXPECT_EQ(RequestBytes(Request::AsciiMeasure, 26), Chars("#1AA\r"));
  EXPECT_EQ(RequestBytes(Request::AsciiPhasePower, 26), Chars("#1AP\r"));
  EXPECT_EQ(RequestBytes(Request::AsciiEnergy, 1), Chars("#01Z\r"));
  // For the remaining requests only the length or one byte is pinned; the sixth byte is where
  // Energy1, Energy3 and Measure3 differ.
  EXPECT_EQ(RequestBytes(Request::ReadAll, 1).size(), 7u);
  EXPECT_EQ(RequestBytes(Request::Energy1, 1)[5], 8);
  EXPECT_EQ(RequestBytes(Request::Energy3, 1)[5], 4);
  EXPECT_EQ(RequestBytes(Request::Measure3, 1)[5], 17);
}

}  // namespace
}  // namespace km52t::measure
