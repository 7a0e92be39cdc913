/*
 * Checks Timer against a ManualClock, where advancing the clock fires each onTick whose deadline
 * falls inside the advanced span. The tests cover ticking and stopping, interval 0, which of
 * setEnabled and setInterval restart the countdown, handlers that change their own or another
 * timer, and the order of equal deadlines. A pending() count of 0 means the timer left no booking
 * behind after it was disabled or destroyed.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/clock.h"
#include "toolkit/timer.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;

// A timer whose ticks are recorded as the times they came at, in ms.
struct TickLog {
  ManualClock clock;
  std::vector<std::int64_t> at;
  void watch(Timer& t) {
    // nowUs is in microseconds, so dividing by 1000 logs whole milliseconds.
    t.onTick = [this] { at.push_back(clock.nowUs() / 1000); };
  }
};

TEST(Timer, TicksEveryIntervalWhileEnabled) {
  TickLog log;
  Timer t(log.clock, 100, true);
  log.watch(t);
  // Advancing 350 ms reaches the deadlines 100, 200 and 300, but the next one at 400 stays
  // unreached.
  log.clock.advance(350);
  EXPECT_THAT(log.at, ElementsAre(100, 200, 300));
  t.setEnabled(false);
  log.clock.advance(1000);
  EXPECT_EQ(log.at.size(), 3u);
  // Disabling must also withdraw the booked deadline, not just silence the handler.
  EXPECT_EQ(log.clock.pending(), 0u);
}

TEST(Timer, IntervalZeroNeverFires) {
  TickLog log;
  Timer t(log.clock, 0, true);
  log.watch(t);
  EXPECT_TRUE(t.Enabled());
  log.clock.advance(60000);
  // Toggling the timer off and on with interval 0 must still book nothing.
  t.setEnabled(false);
  t.setEnabled(true);
  log.clock.advance(60000);
  EXPECT_TRUE(log.at.empty());
  EXPECT_EQ(log.clock.pending(), 0u);
}

TEST(Timer, GivingAnEnabledTimerAnIntervalStartsIt) {
  // The frame timer: enabled with interval 0 until the port is set up.
  TickLog log;
  Timer t(log.clock, 0, true);
  log.watch(t);
  log.clock.advance(10);
  // The countdown starts when the interval is set, at 10 ms, so the tick is due at 10 + 50 = 60.
  t.setInterval(50);
  log.clock.advance(49);
  EXPECT_TRUE(log.at.empty());
  log.clock.advance(1);
  EXPECT_THAT(log.at, ElementsAre(60));
}

TEST(Timer, OffAndOnRestartsTheFullInterval) {
  TickLog log;
  Timer t(log.clock, 100, true);
  log.watch(t);
  log.clock.advance(80);
  t.setEnabled(false);
  // Re-enabling at 80 starts a fresh 100 ms wait, so the tick comes at 180 rather than 100.
  t.setEnabled(true);
  log.clock.advance(99);
  EXPECT_TRUE(log.at.empty());
  log.clock.advance(1);
  EXPECT_THAT(log.at, ElementsAre(180));
}

TEST(Timer, EnablingARunningTimerKeepsItsCountdown) {
  TickLog log;
  Timer t(log.clock, 1000, false);
  log.watch(t);
  t.setEnabled(true);
  log.clock.advance(700);
  // Enabling an already running timer at 700 leaves the deadline at 1000.
  t.setEnabled(true);
  log.clock.advance(300);
  EXPECT_THAT(log.at, ElementsAre(1000));
}

TEST(Timer, SettingTheIntervalOfAnEnabledTimerRestartsIt) {
  TickLog log;
  Timer t(log.clock, 100, true);
  log.watch(t);
  log.clock.advance(90);
  // Setting the same interval at 90 still restarts the timer, so the tick comes at 190.
  t.setInterval(100);
  log.clock.advance(99);
  EXPECT_TRUE(log.at.empty());
  log.clock.advance(1);
  EXPECT_THAT(log.at, ElementsAre(190));
  // A disabled timer only keeps the new interval.
  t.setEnabled(false);
  // The disabled timer must stay silent although its new interval is shorter.
  t.setInterval(30);
  log.clock.advance(1000);
  EXPECT_EQ(log.at.size(), 1u);
}

TEST(Timer, OneShotSwitchesItselfOffInItsTick) {
  TickLog log;
  Timer t(log.clock, 200, false);
  t.onTick = [&] {
    t.setEnabled(false);
    log.at.push_back(log.clock.nowUs() / 1000);
  };
  t.setEnabled(true);
  log.clock.advance(1000);
  EXPECT_THAT(log.at, ElementsAre(200));
  EXPECT_FALSE(t.Enabled());
  // A one-shot that disabled itself inside its handler leaves no booking.
  EXPECT_EQ(log.clock.pending(), 0u);
  // Started again, it runs once more.
  t.setEnabled(true);
  // Re-enabled at 1000, it fires once more at 1000 + 200 = 1200.
  log.clock.advance(1000);
  EXPECT_THAT(log.at, ElementsAre(200, 1200));
}

TEST(Timer, TickHandlerMayRestartOrRetimeItsOwnTimer) {
  TickLog log;
  Timer t(log.clock, 100, true);
  t.onTick = [&] {
    log.at.push_back(log.clock.nowUs() / 1000);
    // The first tick at 100 switches to 250, giving 350 and 600; the next, at 850, lies past 700.
    if (log.at.size() == 1) t.setInterval(250);
  };
  log.clock.advance(700);
  EXPECT_THAT(log.at, ElementsAre(100, 350, 600));
}

// Ticks due at the same instant come in the order they were booked.
TEST(Timer, TimersOfDifferentIntervalsTickInDeadlineOrder) {
  ManualClock clock;
  std::vector<std::string> ticks;
  Timer fast(clock, 100, true);
  Timer slow(clock, 250, true);
  fast.onTick = [&] { ticks.push_back("f" + std::to_string(clock.nowUs() / 1000)); };
  slow.onTick = [&] { ticks.push_back("s" + std::to_string(clock.nowUs() / 1000)); };
  clock.advance(500);
  // Both timers are due at 500, but slow booked that deadline at 250 and fast booked it at 400, so
  // slow ticks first.
  EXPECT_THAT(ticks, ElementsAre("f100", "f200", "s250", "f300", "f400", "s500", "f500"));
}

TEST(Timer, ATickMayStopAnotherTimerDueAtTheSameInstant) {
  ManualClock clock;
  int otherTicks = 0;
  Timer first(clock, 100, true);
  Timer other(clock, 100, true);
  // Both are due at 100, with first booked first. Its handler must cancel other's tick due at that
  // same instant.
  first.onTick = [&] { other.setEnabled(false); };
  other.onTick = [&] { ++otherTicks; };
  clock.advance(300);
  EXPECT_EQ(otherTicks, 0);
}

TEST(Timer, DestroyedTimerLeavesNothingBehind) {
  ManualClock clock;
  int ticks = 0;
  {
    Timer t(clock, 100, true);
    t.onTick = [&] { ++ticks; };
  }
  // Destruction must withdraw the booking, or a later advance would call a handler whose timer is
  // gone.
  EXPECT_EQ(clock.pending(), 0u);
  clock.advance(1000);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace km52t
