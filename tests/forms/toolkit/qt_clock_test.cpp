/*
 * Tests the clock driven by the Qt event loop in real time. Calls fire only once the loop turns,
 * in deadline order and never before their deadline. Cancelled calls, and calls of a destroyed
 * clock, never fire. A call that runs a nested loop lets later calls go on, and a Timer runs on
 * this clock and books nothing while it sleeps.
 */
#include <gmock/gmock.h>

#include <QEventLoop>
#include <QTest>
#include <string>
#include <vector>

#include "toolkit/qt_clock.h"
#include "toolkit/timer.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;

// Real time: each wait has a deadline and ends as soon as its event came.
constexpr int kDeadlineMs = 5000;

TEST(QtClock, CallsFireOnTheEventLoopInDeadlineOrderNeverEarly) {
  QtClock clock;
  std::vector<std::string> fired;
  std::vector<std::int64_t> lateness;
  const std::int64_t start = clock.nowUs();
  // Lateness is measured from start, so a negative value would mean the call fired before its
  // deadline.
  clock.callAfter(30000, [&] {
    fired.push_back("30ms");
    lateness.push_back(clock.nowUs() - start - 30000);
  });
  clock.callAfter(0, [&] { fired.push_back("now"); });
  clock.callAfter(10000, [&] {
    fired.push_back("10ms");
    lateness.push_back(clock.nowUs() - start - 10000);
  });
  EXPECT_TRUE(fired.empty());  // nothing before the event loop turns
  // qWaitFor turns the event loop until the condition holds or kDeadlineMs passes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 3; }, kDeadlineMs));
  EXPECT_THAT(fired, ElementsAre("now", "10ms", "30ms"));
  for (std::int64_t late : lateness) EXPECT_GE(late, 0);
}

TEST(QtClock, CancelledCallNeverFires) {
  QtClock clock;
  bool cancelledFired = false;
  bool laterFired = false;
  const Clock::Handle h = clock.callAfter(1000, [&] { cancelledFired = true; });
  clock.callAfter(20000, [&] { laterFired = true; });
  clock.cancel(h);
  clock.cancel(h);
  ASSERT_TRUE(QTest::qWaitFor([&] { return laterFired; }, kDeadlineMs));
  EXPECT_FALSE(cancelledFired);
}

TEST(QtClock, DrivesAWindowTimer) {
  QtClock clock;
  // The 5 ms timer starts enabled, and its handler switches it off from inside its third tick.
  Timer t(clock, 5, true);
  int ticks = 0;
  t.onTick = [&] {
    if (++ticks == 3) t.setEnabled(false);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, kDeadlineMs));
  // Six more intervals pass without a tick.
  bool marker = false;
  clock.callAfter(30000, [&] { marker = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, kDeadlineMs));
  EXPECT_EQ(ticks, 3);
}

TEST(QtClock, DeadlinesBetweenWholeMillisecondsAreKeptNeverEarly) {
  QtClock clock;
  std::vector<std::int64_t> late;
  // Delays of 1.5, 0.25 and 2.75 ms fall between whole milliseconds, and each call must fire at or
  // after its exact microsecond deadline.
  for (const std::int64_t delay : {1500, 250, 2750}) {
    bool fired = false;
    const std::int64_t start = clock.nowUs();
    clock.callAfter(delay, [&] {
      late.push_back(clock.nowUs() - start - delay);
      fired = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, kDeadlineMs));
  }
  for (std::int64_t l : late) EXPECT_GE(l, 0);
}

// A modal box opened from a tick runs its own loop: later calls keep coming.
TEST(QtClock, ACallThatRunsANestedLoopLetsLaterCallsRun) {
  QtClock clock;
  std::vector<std::string> fired;
  // The outer call at 1 ms blocks in nested.exec(). The 1.5 ms call and the inner 2 ms call must
  // still run from the nested loop before the outer call goes on.
  clock.callAfter(1000, [&] {
    fired.push_back("outer");
    QEventLoop nested;
    clock.callAfter(2000, [&] {
      fired.push_back("inner");
      nested.quit();
    });
    nested.exec();
    fired.push_back("outer done");
  });
  clock.callAfter(1500, [&] { fired.push_back("between"); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 4; }, kDeadlineMs));
  EXPECT_THAT(fired, ElementsAre("outer", "between", "inner", "outer done"));
}

// Nothing wakes the program while every timer sleeps; work the test hands
// over while the loop turns wakes the timer without anyone calling it.
TEST(QtClock, ASleepingTimerBooksNothingAndWakesWhenThereIsWork) {
  QtClock clock;
  bool busy = false;
  int ticks = 0;
  Timer t(clock, 5, true);
  t.onTick = [&] {
    ++ticks;
    busy = false;
  };
  t.setIdleWhile([&] { return !busy; });
  // expiries() must not change across 50 ms of loop turns while the idle rule holds.
  const std::uint64_t before = clock.expiries();
  QTest::qWait(50);
  EXPECT_EQ(clock.expiries(), before);
  EXPECT_EQ(ticks, 0);
  // The test sets busy without calling the timer. The timer still ticks once, and its handler
  // clears busy, so it sleeps again.
  busy = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, kDeadlineMs));
  EXPECT_TRUE(t.Sleeping());
}

TEST(QtClock, DestroyedClockTakesItsPendingCallsAlong) {
  bool fired = false;
  {
    QtClock clock;
    // The zero-delay call is booked and its clock destroyed before the loop turns. Waiting for
    // another clock's 10 ms call gives the loop time to run the first call, were it left behind.
    clock.callAfter(0, [&] { fired = true; });
  }
  QtClock other;
  bool marker = false;
  other.callAfter(10000, [&] { marker = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, kDeadlineMs));
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace km52t
