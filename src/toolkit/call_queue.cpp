/*
 * Keeps booked calls in a map ordered by (due, booked, handle), with a handle-to-key index for
 * cancel. runFirst removes the earliest call before running it, so it may book or cancel freely,
 * and keeps its key on running_ while it and `then` run; wouldHaveRun compares against that
 * innermost key.
 */
#include "toolkit/call_queue.h"

namespace km52t {

CallQueue::Handle CallQueue::add(std::int64_t dueUs, std::int64_t bookedUs,
                                 std::function<void()> fn) {
  const Handle h = next_++;
  const Key key{dueUs, bookedUs, h};
  calls_.emplace(key, std::move(fn));
  keys_.emplace(h, key);
  return h;
}

void CallQueue::cancel(Handle h) {
  auto it = keys_.find(h);
  if (it == keys_.end()) return;
  calls_.erase(it->second);
  keys_.erase(it);
}

std::optional<std::int64_t> CallQueue::firstDue() const {
  if (calls_.empty()) return std::nullopt;
  return std::get<0>(calls_.begin()->first);
}

void CallQueue::runFirst(const std::function<void()>& then) {
  if (calls_.empty()) return;
  auto first = calls_.begin();
  const Key key = first->first;
  std::function<void()> fn = std::move(first->second);
  keys_.erase(std::get<2>(key));
  calls_.erase(first);
  running_.push_back(key);
  // The destructor pops even when fn or then throws, keeping running_ matched to the calls in
  // progress.
  struct Pop {
    std::vector<Key>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{running_};
  fn();
  if (then) then();
}

bool CallQueue::wouldHaveRun(std::int64_t bookedUs) const {
  // With the running call booked at 100, a booking time of 100 counts as earlier and 101 does not.
  return running_.empty() || bookedUs <= std::get<1>(running_.back());
}

}  // namespace km52t
