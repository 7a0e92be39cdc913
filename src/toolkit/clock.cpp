/*
 * Holds what every clock shares: callAfter turns a delay into a callAt booked at now, and the
 * watch list runs its checks on demand.
 */
#include "toolkit/clock.h"

#include <algorithm>
#include <vector>

namespace km52t {

Clock::Handle Clock::callAfter(std::int64_t delayUs, std::function<void()> fn) {
  const std::int64_t now = nowUs();
  // A negative delay is clamped to zero, so the call is due now and never in the past.
  return callAt(now + std::max<std::int64_t>(delayUs, 0), now, std::move(fn));
}

Clock::Handle Clock::watch(std::function<void()> check) {
  const Handle h = nextWatch_++;
  watches_.emplace(h, std::move(check));
  return h;
}

void Clock::unwatch(Handle h) {
  watches_.erase(h);
}

void Clock::runWatches() {
  // A check that runs the watches again returns here at once instead of reentering them.
  if (inWatches_ || watches_.empty()) return;
  inWatches_ = true;
  // A check may end its own watch or another's.
  std::vector<Handle> ids;
  ids.reserve(watches_.size());
  // Handles are copied first; a watch erased by an earlier check is then skipped by the find.
  for (const auto& [h, check] : watches_) ids.push_back(h);
  for (Handle h : ids) {
    auto it = watches_.find(h);
    if (it != watches_.end()) it->second();
  }
  inWatches_ = false;
}

}  // namespace km52t
