#pragma once
// A window timer: Interval in ms and Enabled. Interval 0 never fires;
// switching it off and on restarts the full interval; enabling a running timer
// keeps its countdown; it ticks whether or not its window is shown. A tick
// handler may switch its own timer off (one-shot use).
//
// Ticks keep the phase of the timer's start: they come at start + n * Interval.
// A timer told when its tick can do nothing (setIdleWhile) does not wake the
// program while that holds; once it no longer holds, the timer ticks again at
// the next instant of its phase, exactly where it would have ticked anyway.

#include <cstdint>
#include <functional>

#include "toolkit/clock.h"

namespace km52t {

class Timer {
 public:
  explicit Timer(Clock& clock, int intervalMs = 0, bool enabled = false);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Interval() const { return interval_; }
  // Setting the interval of an enabled timer restarts its countdown.
  void setInterval(int ms);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);

  std::function<void()> onTick;

  // nothingToDo() true means a tick now would do nothing at all: no state
  // changed, nothing sent, nothing shown. It must read only state, and be
  // exact or err towards false. The clock asks it again after each of its
  // calls and whenever the event loop turns, so nobody needs to wake the
  // timer by hand.
  void setIdleWhile(std::function<bool()> nothingToDo);
  // True while the timer is enabled but booked no tick because it is idle.
  bool Sleeping() const { return watch_ != 0; }

 private:
  std::int64_t periodUs() const { return std::int64_t{interval_} * 1000; }
  bool idle() const { return idleWhile_ && idleWhile_(); }
  void arm();
  void disarm();
  void book(std::int64_t dueUs, std::int64_t bookedUs);
  void bookAfter(std::int64_t nowUs);
  void sleep();
  void wakeIfBusy();
  void settle();
  void fire();

  Clock& clock_;
  int interval_;
  bool enabled_ = false;
  std::int64_t startUs_ = 0;  // the phase: ticks at startUs_ + n * period
  Clock::Handle pending_ = 0;
  Clock::Handle watch_ = 0;  // set while sleeping
  std::function<bool()> idleWhile_;
};

}  // namespace km52t
