#pragma once
// The one source of time. The program runs on a clock backed by Qt timers;
// tests run on a ManualClock that they advance by hand, so nothing sleeps.

#include <cstdint>
#include <functional>
#include <map>

#include "link/log_line.h"
#include "toolkit/call_queue.h"

namespace km52t {

class Clock {
 public:
  using Handle = std::uint64_t;  // 0 is never a valid handle
  virtual ~Clock() = default;

  // Monotonic time in microseconds.
  virtual std::int64_t nowUs() const = 0;
  // Wall-clock time of day, for the log lines.
  virtual TimeOfDay timeOfDay() const = 0;
  // Calls fn once at dueUs (not in the future: at the next turn of the event
  // loop). Calls due at one instant run in the order of bookedUs, the time
  // each counts as booked, then in the order they were booked.
  virtual Handle callAt(std::int64_t dueUs, std::int64_t bookedUs, std::function<void()> fn) = 0;
  // Calls fn once, delayUs from now (0: at the next turn of the event loop).
  Handle callAfter(std::int64_t delayUs, std::function<void()> fn);
  // Forgets a pending call; unknown or spent handles are ignored.
  virtual void cancel(Handle h) = 0;
  // Whether a call due now, counted as booked at bookedUs, would already have
  // run by this point: a timer that slept through its tick needs to know.
  virtual bool wouldHaveRun(std::int64_t bookedUs) const = 0;

  // Checks run whenever the program may have changed: after each call the
  // clock runs and each time the event loop turns (the manual clock: at the
  // start of each advance). A sleeping timer wakes from one.
  Handle watch(std::function<void()> check);
  void unwatch(Handle h);
  void runWatches();

 private:
  Handle nextWatch_ = 1;
  std::map<Handle, std::function<void()>> watches_;
  bool inWatches_ = false;
};

// Time moves only when a test says so. Due calls fire in deadline order,
// calls due at the same instant in the order they were scheduled, and a call
// scheduled by a firing call fires within the same advance when it falls due.
class ManualClock : public Clock {
 public:
  std::int64_t nowUs() const override { return now_; }
  TimeOfDay timeOfDay() const override;
  Handle callAt(std::int64_t dueUs, std::int64_t bookedUs, std::function<void()> fn) override;
  void cancel(Handle h) override { queue_.cancel(h); }
  bool wouldHaveRun(std::int64_t bookedUs) const override { return queue_.wouldHaveRun(bookedUs); }

  void advance(std::int64_t ms) { advanceUs(ms * 1000); }
  void advanceUs(std::int64_t us);
  // Wall-clock time at nowUs() == 0; the log lines read it plus the elapsed time.
  void setTimeOfDay(TimeOfDay t) { start_ = t; }
  std::size_t pending() const { return queue_.size(); }

 private:
  std::int64_t now_ = 0;
  TimeOfDay start_{12, 0, 0};
  CallQueue queue_;
};

}  // namespace km52t
