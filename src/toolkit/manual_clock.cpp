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

Clock::Handle ManualClock::callAfter(std::int64_t delayUs, std::function<void()> fn) {
  const Handle h = next_++;
  const std::int64_t due = now_ + (delayUs > 0 ? delayUs : 0);
  queue_.emplace(std::make_pair(due, h), std::move(fn));
  deadlines_.emplace(h, due);
  return h;
}

void ManualClock::cancel(Handle h) {
  auto it = deadlines_.find(h);
  if (it == deadlines_.end()) return;
  queue_.erase(std::make_pair(it->second, h));
  deadlines_.erase(it);
}

void ManualClock::advanceUs(std::int64_t us) {
  const std::int64_t target = now_ + (us > 0 ? us : 0);
  while (!queue_.empty() && queue_.begin()->first.first <= target) {
    auto first = queue_.begin();
    // A call that advances the clock itself must not send time backwards.
    if (first->first.first > now_) now_ = first->first.first;
    std::function<void()> fn = std::move(first->second);
    deadlines_.erase(first->first.second);
    queue_.erase(first);
    fn();
  }
  if (target > now_) now_ = target;
}

}  // namespace km52t
