#include "toolkit/timer.h"

namespace km52t {

Timer::Timer(Clock& clock, int intervalMs, bool enabled) : clock_(clock), interval_(intervalMs) {
  setEnabled(enabled);
}

Timer::~Timer() {
  disarm();
}

void Timer::setInterval(int ms) {
  interval_ = ms;
  if (enabled_) {
    disarm();
    arm();
  }
}

void Timer::setEnabled(bool on) {
  if (on == enabled_) return;  // a running countdown keeps running
  enabled_ = on;
  if (on)
    arm();
  else
    disarm();
}

void Timer::arm() {
  if (interval_ <= 0) return;
  pending_ = clock_.callAfter(std::int64_t{interval_} * 1000, [this] { fire(); });
}

void Timer::disarm() {
  if (pending_ != 0) clock_.cancel(pending_);
  pending_ = 0;
}

void Timer::fire() {
  pending_ = 0;
  // The next tick is booked first, so that a handler that switches the timer
  // off or changes its interval has the last word.
  arm();
  if (onTick) onTick();
}

}  // namespace km52t
