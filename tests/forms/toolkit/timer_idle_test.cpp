// Timers that sleep while their tick can do nothing: the ticks that act come
// at the same instants as the ticks of a timer that never sleeps.

#include <gmock/gmock.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "toolkit/clock.h"
#include "toolkit/timer.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One timer and the work its tick acts on, run either sleeping while idle or
// ticking all along with a handler that returns when there is no work.
struct Worker {
  Worker(ManualClock& clock, int intervalMs, bool sleeps) : clock(clock), timer(clock, intervalMs) {
    timer.onTick = [this] {
      if (!busy) {
        ++emptyTicks;
        return;
      }
      acted.push_back(this->clock.nowUs());
      if (onAct) onAct();
    };
    if (sleeps) timer.setIdleWhile([this] { return !busy; });
  }
  ManualClock& clock;
  Timer timer;
  bool busy = false;
  int emptyTicks = 0;
  std::vector<std::int64_t> acted;  // µs
  std::function<void()> onAct;
};

std::vector<std::int64_t> ms(const std::vector<std::int64_t>& us) {
  std::vector<std::int64_t> out;
  for (std::int64_t u : us) out.push_back(u / 1000);
  return out;
}

TEST(TimerIdle, BooksNothingWhileIdleAndActsAtTheNextInstantOfItsPhase) {
  ManualClock clock;
  Worker w(clock, 100, true);
  w.timer.setEnabled(true);
  EXPECT_TRUE(w.timer.Sleeping());
  EXPECT_TRUE(w.timer.Enabled());
  clock.advance(1000);
  EXPECT_EQ(clock.pending(), 0u);

  clock.callAfter(250'000, [&] { w.busy = true; });  // work comes at 1250
  clock.advance(450);
  EXPECT_THAT(ms(w.acted), ElementsAre(1300, 1400));
  EXPECT_FALSE(w.timer.Sleeping());

  w.busy = false;
  clock.advance(3000);
  EXPECT_EQ(w.acted.size(), 2u);
  EXPECT_TRUE(w.timer.Sleeping());
  EXPECT_EQ(clock.pending(), 0u);
  EXPECT_EQ(w.emptyTicks, 0) << "a sleeping timer's handler never runs for nothing";

  // Switched off and on while asleep: the phase starts again.
  w.timer.setEnabled(false);
  EXPECT_FALSE(w.timer.Sleeping());
  clock.advance(30);  // now 4480
  w.timer.setEnabled(true);
  w.busy = true;
  clock.advance(250);
  EXPECT_THAT(ms(w.acted), ElementsAre(1300, 1400, 4580, 4680));
}

// Work that comes at the very instant of a tick: whether that tick sees it
// depends, as for a timer that never sleeps, on which was booked first.
TEST(TimerIdle, WorkDueAtATickInstantIsSeenAsByATimerThatNeverSleeps) {
  struct Case {
    const char* what;
    std::int64_t bookedAtMs;  // -1: the test's own code at 300, between advances
    std::vector<std::int64_t> acts;
  };
  const Case cases[] = {
      {"booked before the tick was (at 200)", 0, {300, 400}},
      {"booked after the tick was", 250, {400}},
      {"set by the test at 300", -1, {400}},
  };
  for (const Case& c : cases) {
    for (const bool sleeps : {true, false}) {
      ManualClock clock;
      Worker w(clock, 100, sleeps);
      w.timer.setEnabled(true);
      if (c.bookedAtMs >= 0) {
        clock.callAfter(c.bookedAtMs * 1000,
                        [&] { clock.callAt(300'000, clock.nowUs(), [&] { w.busy = true; }); });
        clock.advance(450);
      } else {
        clock.advance(300);
        w.busy = true;
        clock.advance(150);
      }
      EXPECT_EQ(ms(w.acted), c.acts) << c.what << (sleeps ? ", sleeping" : ", ticking");
    }
  }
}

TEST(TimerIdle, ATickThatEndsItsWorkSleepsAndAnotherTimersTickWakesIt) {
  ManualClock clock;
  Worker producer(clock, 250, false);
  Worker consumer(clock, 100, true);
  producer.busy = true;
  producer.onAct = [&] { consumer.busy = true; };
  consumer.onAct = [&] { consumer.busy = false; };
  producer.timer.setEnabled(true);
  consumer.timer.setEnabled(true);
  clock.advance(1000);
  // At 500 and 1000 the producer's tick was booked first and comes first.
  EXPECT_THAT(ms(consumer.acted), ElementsAre(300, 500, 800, 1000));
  EXPECT_TRUE(consumer.timer.Sleeping());
  EXPECT_EQ(consumer.emptyTicks, 0);
}

TEST(TimerIdle, AnIdleRuleGivenToARunningTimerTakesEffectAndCanBeTakenBack) {
  ManualClock clock;
  Worker w(clock, 100, false);
  w.timer.setEnabled(true);
  clock.advance(250);
  ASSERT_EQ(w.emptyTicks, 2);
  w.timer.setIdleWhile([&] { return !w.busy; });
  EXPECT_TRUE(w.timer.Sleeping());
  EXPECT_EQ(clock.pending(), 0u);
  w.timer.setIdleWhile(nullptr);
  EXPECT_FALSE(w.timer.Sleeping());
  clock.advance(100);
  EXPECT_EQ(w.emptyTicks, 3) << "ticks again at 300, on its phase";
}

// A tick that switches its own timer off, retimes it or restarts it keeps
// the last word, sleeping or not.
TEST(TimerIdle, HandlersThatStopOrRetimeTheirTimerKeepTheLastWord) {
  ManualClock clock;
  Worker w(clock, 100, true);
  w.busy = true;
  int n = 0;
  w.onAct = [&] {
    ++n;
    if (n == 1) w.timer.setInterval(40);
    if (n == 3) w.timer.setEnabled(false);
  };
  w.timer.setEnabled(true);
  clock.advance(1000);
  EXPECT_THAT(ms(w.acted), ElementsAre(100, 140, 180));
  EXPECT_FALSE(w.timer.Enabled());
  EXPECT_FALSE(w.timer.Sleeping());
  EXPECT_EQ(clock.pending(), 0u);
}

TEST(TimerIdle, ADestroyedSleepingTimerLeavesNoWatchBehind) {
  ManualClock clock;
  bool busy = false;
  {
    Timer t(clock, 100, true);
    t.setIdleWhile([&] { return !busy; });
    EXPECT_TRUE(t.Sleeping());
  }
  busy = true;
  clock.advance(1000);  // a watch left behind would reach a dead timer here
  EXPECT_EQ(clock.pending(), 0u);
}

// Random timers, work that comes from calls booked at random times (often
// on tick instants), from ticks of other timers and from the test between
// advances: sleeping changes no acting tick.
struct Scenario {
  static constexpr int kTimers = 5;
  static constexpr std::array<int, kTimers> kIntervals = {100, 30, 250, 500, 1000};

  Scenario(unsigned seed, bool sleeps) {
    for (int i = 0; i < kTimers; ++i)
      workers.push_back(std::make_unique<Worker>(clock, kIntervals[i], sleeps));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < kTimers; ++i) {
      Worker& w = *workers[i];
      // What a tick does: ends its own work, hands work to the next timer,
      // or both, by a pattern fixed per timer.
      const int pattern = pick(3);
      w.onAct = [this, i, pattern, &w] {
        if (pattern != 1 && w.acted.size() % 2 == 0) w.busy = false;
        if (pattern != 0) workers[(i + 1) % kTimers]->busy = true;
      };
    }
    // Calls that book, later, a call that sets or ends some timer's work.
    for (int k = 0; k < 60; ++k) {
      const std::int64_t bookAt = pick(20000) * 1000;
      const std::int64_t due = bookAt + (pick(4) == 0 ? pick(2000000) : pick(2000) * 1000);
      const int target = pick(kTimers);
      const bool on = pick(3) != 0;
      clock.callAt(bookAt, 0, [this, due, target, on] {
        clock.callAt(due, clock.nowUs(), [this, target, on] { workers[target]->busy = on; });
      });
    }
    // Some timers start later, one is restarted by a call.
    for (int i = 0; i < kTimers; ++i) {
      const std::int64_t start = pick(2) == 0 ? 0 : pick(3000) * 1000;
      clock.callAt(start, 0, [this, i] { workers[i]->timer.setEnabled(true); });
    }
    clock.callAt(pick(20000) * 1000, 0, [this] {
      workers[0]->timer.setEnabled(false);
      workers[0]->timer.setEnabled(true);
    });
    // The test's own steps between advances.
    for (int k = 0; k < 40; ++k) steps.push_back({pick(700) * 1000 + pick(2) * 1, pick(kTimers)});
  }

  void run() {
    for (const auto& [advanceUs, flip] : steps) {
      clock.advanceUs(advanceUs);
      workers[flip]->busy = !workers[flip]->busy;
    }
    clock.advance(5000);
  }

  ManualClock clock;
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::pair<std::int64_t, int>> steps;
};

TEST(TimerIdle, RandomWorkActsAtTheSameInstantsAsWithTimersThatNeverSleep) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Scenario sleeping(seed, true), ticking(seed, false);
    sleeping.run();
    ticking.run();
    int acts = 0, saved = 0;
    for (int i = 0; i < Scenario::kTimers; ++i) {
      ASSERT_EQ(sleeping.workers[i]->acted, ticking.workers[i]->acted)
          << "seed " << seed << ", timer " << i;
      EXPECT_EQ(sleeping.workers[i]->emptyTicks, 0) << "seed " << seed << ", timer " << i;
      acts += static_cast<int>(ticking.workers[i]->acted.size());
      saved += ticking.workers[i]->emptyTicks;
    }
    EXPECT_GT(acts, 0) << "seed " << seed;
    EXPECT_GT(saved, 0) << "seed " << seed;
  }
}

}  // namespace
}  // namespace km52t
