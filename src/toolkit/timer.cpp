#include "toolkit/timer.h"

#include <algorithm>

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

void Timer::setIdleWhile(std::function<bool()> nothingToDo) {
  idleWhile_ = std::move(nothingToDo);
  if (Sleeping())
    wakeIfBusy();
  else
    settle();
}

void Timer::arm() {
  if (interval_ <= 0) return;
  startUs_ = clock_.nowUs();
  if (idle())
    sleep();
  else
    book(startUs_ + periodUs(), startUs_);
}

void Timer::disarm() {
  if (pending_ != 0) clock_.cancel(pending_);
  pending_ = 0;
  if (watch_ != 0) clock_.unwatch(watch_);
  watch_ = 0;
}

void Timer::book(std::int64_t dueUs, std::int64_t bookedUs) {
  pending_ = clock_.callAt(dueUs, bookedUs, [this] { fire(); });
}

void Timer::bookAfter(std::int64_t nowUs) {
  // A tick that came late (a busy program) skips the instants it missed.
  const std::int64_t n = (nowUs - startUs_) / periodUs() + 1;
  book(startUs_ + n * periodUs(), nowUs);
}

void Timer::sleep() {
  watch_ = clock_.watch([this] { wakeIfBusy(); });
}

void Timer::wakeIfBusy() {
  if (idle()) return;
  clock_.unwatch(watch_);
  watch_ = 0;
  // The first instant of the phase from now on. A tick due at this very
  // instant that would already have come (booked a period before it, as a
  // running timer books) found nothing to do: the next one acts.
  const std::int64_t now = clock_.nowUs();
  const std::int64_t n = std::max<std::int64_t>((now - startUs_ + periodUs() - 1) / periodUs(), 1);
  std::int64_t due = startUs_ + n * periodUs();
  if (due == now && clock_.wouldHaveRun(due - periodUs())) due += periodUs();
  book(due, due - periodUs());
}

void Timer::settle() {
  if (!enabled_ || pending_ == 0 || !idle()) return;
  clock_.cancel(pending_);
  pending_ = 0;
  sleep();
}

void Timer::fire() {
  pending_ = 0;
  if (idle()) {
    sleep();
    return;
  }
  // The next tick is booked first, so that a handler that switches the timer
  // off or changes its interval has the last word.
  bookAfter(clock_.nowUs());
  if (onTick) onTick();
  // A tick that left nothing to do sleeps rather than wake for the next.
  settle();
}

}  // namespace km52t
