#include <algorithm>

#include "toolkit/clock.h"

namespace km52t {

namespace {
constexpr std::int64_t kUsPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
}  // namespace

TimeOfDay ManualClock::timeOfDay() const {
  const std::int64_t start = start_.hour * 3600 + start_.minute * 60 + start_.second;
  const std::int64_t s = (start + now_ / kUsPerSecond) % kSecondsPerDay;
  return TimeOfDay{static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                   static_cast<int>(s % 60)};
}

Clock::Handle ManualClock::callAt(std::int64_t dueUs, std::int64_t bookedUs,
                                  std::function<void()> fn) {
  return queue_.add(std::max(dueUs, now_), bookedUs, std::move(fn));
}

void ManualClock::advanceUs(std::int64_t us) {
  const std::int64_t target = now_ + (us > 0 ? us : 0);
  // What the test changed since the last advance may wake a timer.
  runWatches();
  for (auto due = queue_.firstDue(); due && *due <= target; due = queue_.firstDue()) {
    // A call that advances the clock itself must not send time backwards.
    if (*due > now_) now_ = *due;
    queue_.runFirst([this] { runWatches(); });
  }
  if (target > now_) now_ = target;
}

}  // namespace km52t
