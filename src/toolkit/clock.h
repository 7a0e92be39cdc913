#pragma once
// The one source of time. The program runs on a clock backed by Qt timers;
// tests run on a ManualClock that they advance by hand, so nothing sleeps.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "link/log_line.h"

namespace km52t {

class Clock {
 public:
  using Handle = std::uint64_t;  // 0 is never a valid handle
  virtual ~Clock() = default;

  // Monotonic time in microseconds.
  virtual std::int64_t nowUs() const = 0;
  // Wall-clock time of day, for the log lines.
  virtual TimeOfDay timeOfDay() const = 0;
  // Calls fn once, delayUs from now (0: at the next turn of the event loop).
  virtual Handle callAfter(std::int64_t delayUs, std::function<void()> fn) = 0;
  // Forgets a pending call; unknown or spent handles are ignored.
  virtual void cancel(Handle h) = 0;
};

// Time moves only when a test says so. Due calls fire in deadline order,
// calls due at the same instant in the order they were scheduled, and a call
// scheduled by a firing call fires within the same advance when it falls due.
class ManualClock : public Clock {
 public:
  std::int64_t nowUs() const override { return now_; }
  TimeOfDay timeOfDay() const override;
  Handle callAfter(std::int64_t delayUs, std::function<void()> fn) override;
  void cancel(Handle h) override;

  void advance(std::int64_t ms) { advanceUs(ms * 1000); }
  void advanceUs(std::int64_t us);
  // Wall-clock time at nowUs() == 0; the log lines read it plus the elapsed time.
  void setTimeOfDay(TimeOfDay t) { start_ = t; }
  std::size_t pending() const { return queue_.size(); }

 private:
  std::int64_t now_ = 0;
  Handle next_ = 1;
  TimeOfDay start_{12, 0, 0};
  // (deadline, handle) keeps deadline order, then scheduling order.
  std::map<std::pair<std::int64_t, Handle>, std::function<void()>> queue_;
  std::map<Handle, std::int64_t> deadlines_;
};

}  // namespace km52t
