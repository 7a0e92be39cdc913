#pragma once
// A window timer: Interval in ms and Enabled. Interval 0 never fires;
// switching it off and on restarts the full interval; enabling a running timer
// keeps its countdown; it ticks whether or not its window is shown. A tick
// handler may switch its own timer off (one-shot use).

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

 private:
  void arm();
  void disarm();
  void fire();

  Clock& clock_;
  int interval_;
  bool enabled_ = false;
  Clock::Handle pending_ = 0;
};

}  // namespace km52t
