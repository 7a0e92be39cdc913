// The answer time-out of every poll request and the pace of every cycle, at
// each rate with the frame-end gap the port set-up window gives it, and at
// 1200 baud under the 9600 baud gap a broadcast query leaves.

#include <gtest/gtest.h>

#include <array>

#include "link/poll_timing.h"
#include "measure/measure_answers.h"
#include "measure/poll_plan.h"
#include "unit/sim/sim_test_support.h"

namespace km52t::measure {
namespace {

constexpr std::array<Request, 9> kRequests{
    Request::Measure1,        Request::Energy1,     Request::Scale3,
    Request::Measure3,        Request::Energy3,     Request::AsciiMeasure,
    Request::AsciiPhasePower, Request::AsciiEnergy, Request::ReadAll};

struct Line {
  int baud;
  int gapMs;
  std::array<int, 9> timeOutMs;  // in the order of kRequests
  // Single-phase, ASCII, hexadecimal, three-phase MODBUS.
  std::array<int, 4> paceMs;
};

constexpr Line kLines[] = {
    {1200, 400, {925, 892, 875, 1042, 825, 1234, 884, 859, 1084}, {1075, 1384, 1234, 1192}},
    // Half bit times round up: 33 bytes at 2400 baud are 137.5 ms, taken as 138.
    {2400, 200, {588, 571, 563, 646, 538, 742, 567, 555, 667}, {1000, 1000, 1000, 1000}},
    {4800, 100, {500, 500, 500, 500, 500, 500, 500, 500, 500}, {1000, 1000, 1000, 1000}},
    {9600, 50, {500, 500, 500, 500, 500, 500, 500, 500, 500}, {1000, 1000, 1000, 1000}},
    {19200, 25, {500, 500, 500, 500, 500, 500, 500, 500, 500}, {1000, 1000, 1000, 1000}},
    {1200, 50, {575, 542, 525, 692, 500, 884, 534, 509, 734}, {1000, 1034, 1000, 1000}},
};

TEST(PollTiming, TimeOutOfEveryRequestAndPaceOfEveryCycle) {
  const Cycle* cycles[] = {CycleFor(false, 3), CycleFor(true, 1), CycleFor(true, 2),
                           CycleFor(true, 3)};
  for (const Line& l : kLines) {
    SCOPED_TRACE(::testing::Message() << l.baud << " baud, gap " << l.gapMs << " ms");
    for (std::size_t i = 0; i < kRequests.size(); ++i)
      EXPECT_EQ(TimeOutMs(kRequests[i], l.baud, l.gapMs), l.timeOutMs[i]) << "request " << i;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(PaceMs(*cycles[i], l.baud, l.gapMs), l.paceMs[i]) << "cycle " << i;
  }
}

TEST(PollTiming, FloorsMarginsAndRounding) {
  // 1200 bits at 1200 baud: exactly one second, nothing to round.
  EXPECT_EQ(AnswerTimeOutMs(60, 60, 1200, 0), 1250);
  EXPECT_EQ(AnswerTimeOutMs(60, 61, 1200, 0), 1259);  // 1008.3 -> 1009
  // 250 ms of margin and the gap reach 500 exactly; one ms less is floored.
  EXPECT_EQ(AnswerTimeOutMs(0, 0, 9600, 250), 500);
  EXPECT_EQ(AnswerTimeOutMs(0, 0, 9600, 249), 500);
  EXPECT_EQ(AnswerTimeOutMs(0, 1, 9600, 249), 501);  // 1.04 -> 2, + 249 + 250
  EXPECT_EQ(AnswerTimeOutMs(100, 100, 0, 400), 650) << "no rate counts no line time";
  EXPECT_EQ(PollPaceMs(850), 1000);
  EXPECT_EQ(PollPaceMs(851), 1001);
}

// The lengths the times count are those of the module's answers, and no
// shorter than what the decoders need.
TEST(PollTiming, AnswerLengthsAreTheModulesAnswers) {
  const struct {
    Request request;
    Model model;
  } cases[] = {
      {Request::Measure1, Model::T6512K},        {Request::Energy1, Model::T6512K},
      {Request::Scale3, Model::T6534K},          {Request::Measure3, Model::T6534K},
      {Request::Energy3, Model::T6534K},         {Request::AsciiMeasure, Model::T6534K},
      {Request::AsciiPhasePower, Model::T6534K}, {Request::AsciiEnergy, Model::T6534K},
      {Request::ReadAll, Model::T6534K},
  };
  for (const auto& c : cases) {
    sim::Module module(c.model, 1, 9600);
    sim::testing::Line line(module);
    const Bytes answer = line.answer(RequestBytes(c.request, 1));
    EXPECT_EQ(AnswerLength(c.request), static_cast<int>(answer.size()))
        << static_cast<int>(c.request);
    EXPECT_GE(AnswerLength(c.request), NeededLength(c.request)) << static_cast<int>(c.request);
  }
}

}  // namespace
}  // namespace km52t::measure
