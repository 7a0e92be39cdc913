#pragma once
// The calls a clock has booked, in the order they run: by due time, then by
// the time each counts as booked, then by booking order.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace km52t {

class CallQueue {
 public:
  using Handle = std::uint64_t;  // 0 is never a valid handle

  Handle add(std::int64_t dueUs, std::int64_t bookedUs, std::function<void()> fn);
  // Unknown or spent handles are ignored.
  void cancel(Handle h);
  std::size_t size() const { return calls_.size(); }
  std::optional<std::int64_t> firstDue() const;
  // Takes the first call off the queue and runs it, then `then` while the
  // call still counts as the one running; nothing when empty. Calls may book,
  // cancel and run further calls while it runs.
  void runFirst(const std::function<void()>& then);
  // Whether a call due at the running call's instant, counted as booked at
  // bookedUs, would have come before it. Outside a call every due call has
  // run. An equal booking time counts as earlier.
  bool wouldHaveRun(std::int64_t bookedUs) const;

 private:
  using Key = std::tuple<std::int64_t, std::int64_t, Handle>;  // due, booked, handle
  Handle next_ = 1;
  std::map<Key, std::function<void()>> calls_;
  std::unordered_map<Handle, Key> keys_;
  std::vector<Key> running_;  // innermost last: a call may run others
};

}  // namespace km52t
