/*
 * Tests a clock moved only by hand: booked calls run inside advance, ordered by deadline and then
 * by booking order, and each sees its own deadline as now. Calls booked or cancelled by a running
 * call take effect within the same advance. Watches run before each advance and after each call.
 * Time never moves backwards, and the time of day runs on from a set start and wraps at midnight.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "toolkit/clock.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;

// callAfter takes microseconds and advance takes milliseconds, so advance(25) reaches 25000 µs and
// only a10 and b20 are due. c30 and d30 share a deadline and fire in the order they were booked.
TEST(ManualClock, FiresInDeadlineOrderThenSchedulingOrder) {
  ManualClock clock;
  std::vector<std::string> fired;
  clock.callAfter(30000, [&] { fired.push_back("c30"); });
  clock.callAfter(10000, [&] { fired.push_back("a10"); });
  clock.callAfter(30000, [&] { fired.push_back("d30"); });
  clock.callAfter(20000, [&] { fired.push_back("b20"); });
  clock.advance(25);
  EXPECT_THAT(fired, ElementsAre("a10", "b20"));
  clock.advance(5);
  EXPECT_THAT(fired, ElementsAre("a10", "b20", "c30", "d30"));
  EXPECT_EQ(clock.pending(), 0u);
}

TEST(ManualClock, EachCallSeesItsOwnDeadlineAsNow) {
  ManualClock clock;
  std::vector<std::int64_t> seen;
  // These are booked in reverse deadline order, yet nowUs reads 3000 and then 7000 inside them,
  // not the 10000 reached after the advance.
  clock.callAfter(7000, [&] { seen.push_back(clock.nowUs()); });
  clock.callAfter(3000, [&] { seen.push_back(clock.nowUs()); });
  clock.advance(10);
  EXPECT_THAT(seen, ElementsAre(3000, 7000));
  EXPECT_EQ(clock.nowUs(), 10000);
}

// The callback rebooks itself 4000 µs after its own deadline, so a single advance runs it more
// than once.
TEST(ManualClock, CallScheduledByAFiringCallFiresInTheSameAdvanceWhenDue) {
  ManualClock clock;
  std::vector<std::int64_t> seen;
  std::function<void()> again = [&] {
    seen.push_back(clock.nowUs());
    clock.callAfter(4000, again);
  };
  clock.callAfter(4000, again);
  clock.advance(10);  // 4 and 8 ms; the one at 12 ms waits
  EXPECT_THAT(seen, ElementsAre(4000, 8000));
  EXPECT_EQ(clock.pending(), 1u);
  clock.advance(2);
  EXPECT_THAT(seen, ElementsAre(4000, 8000, 12000));
}

// A zero delay does not run the call at booking. advance(0) runs it, and the nested zero-delay
// call it books runs in that same advance without moving time.
TEST(ManualClock, ZeroDelayWaitsForTheNextAdvanceAndThenFiresAfterEarlierDueCalls) {
  ManualClock clock;
  std::vector<std::string> fired;
  clock.callAfter(0, [&] {
    fired.push_back("first");
    clock.callAfter(0, [&] { fired.push_back("nested"); });
  });
  EXPECT_TRUE(fired.empty());
  clock.advance(0);
  EXPECT_THAT(fired, ElementsAre("first", "nested"));
  EXPECT_EQ(clock.nowUs(), 0);
}

TEST(ManualClock, CancelledCallsNeverFireAndUnknownHandlesAreIgnored) {
  ManualClock clock;
  int fired = 0;
  // Cancelling a handle twice, or passing 0 or 999 when no call returned them, must change
  // nothing, so only the second call adds its 10.
  const Clock::Handle h = clock.callAfter(1000, [&] { ++fired; });
  clock.callAfter(1000, [&] { fired += 10; });
  clock.cancel(h);
  clock.cancel(h);
  clock.cancel(0);
  clock.cancel(999);
  clock.advance(5);
  EXPECT_EQ(fired, 10);
}

TEST(ManualClock, ACallMayCancelALaterCallDueInTheSameAdvance) {
  ManualClock clock;
  int later = 0;
  Clock::Handle victim = 0;
  // victim is still 0 when this lambda is booked, but it is captured by reference, so at 1000 µs
  // it holds the real handle of the 2000 µs call.
  clock.callAfter(1000, [&] { clock.cancel(victim); });
  victim = clock.callAfter(2000, [&] { ++later; });
  clock.advance(5);
  EXPECT_EQ(later, 0);
}

TEST(ManualClock, CallsDueTogetherRunInTheOrderTheyCountAsBooked) {
  ManualClock clock;
  std::vector<std::string> fired;
  clock.advance(10);
  // callAt takes a deadline and the time the call counts as booked. Ties on the deadline go by
  // that booking time, and then by the order of the callAt calls. The 3000 µs deadline, already
  // past at 10000, has the earliest deadline and runs first.
  clock.callAt(20000, 10000, [&] { fired.push_back("booked at 10"); });
  clock.callAt(20000, 5000, [&] { fired.push_back("counts as booked at 5"); });
  clock.callAt(20000, 10000, [&] { fired.push_back("booked at 10, later"); });
  clock.callAt(3000, 3000, [&] { fired.push_back("due in the past: now"); });
  clock.advance(10);
  EXPECT_THAT(fired, ElementsAre("due in the past: now", "counts as booked at 5", "booked at 10",
                                 "booked at 10, later"));
}

TEST(ManualClock, KnowsWhichCallsDueNowHaveHadTheirTurn) {
  ManualClock clock;
  std::vector<bool> seen;
  // Inside a call due now and counted as booked at 2000, a call due at the same instant and booked
  // at 1000 or 2000 has already had its turn, while one booked at 3000 has not.
  clock.callAt(5000, 2000, [&] {
    seen.push_back(clock.wouldHaveRun(1000));
    seen.push_back(clock.wouldHaveRun(2000));
    seen.push_back(clock.wouldHaveRun(3000));
  });
  clock.advance(5);
  EXPECT_THAT(seen, ElementsAre(true, true, false));
  EXPECT_TRUE(clock.wouldHaveRun(4000)) << "between advances every due call has run";
}

TEST(ManualClock, WatchesRunBeforeEachAdvanceAndAfterEachCall) {
  ManualClock clock;
  std::vector<std::int64_t> checks;
  // The watch records time in ms: once at 0 before the advance, then after the calls at 3 and 7.
  // After unwatch it is no longer called.
  const Clock::Handle w = clock.watch([&] { checks.push_back(clock.nowUs() / 1000); });
  clock.callAfter(3000, [] {});
  clock.callAfter(7000, [] {});
  clock.advance(10);
  EXPECT_THAT(checks, ElementsAre(0, 3, 7));
  clock.unwatch(w);
  clock.advance(10);
  EXPECT_EQ(checks.size(), 3u);
}

TEST(ManualClock, TimeNeverRunsBackwards) {
  ManualClock clock;
  clock.advance(10);
  // A negative step leaves the clock where it is.
  clock.advanceUs(-5000);
  EXPECT_EQ(clock.nowUs(), 10000);
  // A call that advances the clock itself: the outer advance does not undo it.
  std::vector<std::int64_t> seen;
  // At 11000 the first call advances 5 ms itself. That runs the 12000 call at its own deadline and
  // leaves the clock at 16000. The outer target of 13000 is behind that, so time stays at 16000.
  clock.callAfter(1000, [&] { clock.advance(5); });
  clock.callAfter(2000, [&] { seen.push_back(clock.nowUs()); });
  clock.advance(3);
  EXPECT_THAT(seen, ElementsAre(12000));
  EXPECT_EQ(clock.nowUs(), 16000);
}

TEST(ManualClock, TimeOfDayRunsFromItsStartAndWrapsAtMidnight) {
  ManualClock clock;
  // From 23:59:58, 1999 ms still leaves second 59, and one more ms reaches midnight. 3661 s after
  // that, the time reads 01:01:01.
  clock.setTimeOfDay({23, 59, 58});
  clock.advance(1999);
  EXPECT_EQ(clock.timeOfDay().second, 59);
  clock.advance(1);
  const TimeOfDay t = clock.timeOfDay();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  clock.advance(3661 * 1000);
  EXPECT_EQ(clock.timeOfDay().hour, 1);
  EXPECT_EQ(clock.timeOfDay().minute, 1);
  EXPECT_EQ(clock.timeOfDay().second, 1);
}

}  // namespace
}  // namespace km52t
