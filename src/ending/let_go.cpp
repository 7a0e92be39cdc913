#include "ending/let_go.h"

#include <atomic>
#include <cerrno>

#include "ending/signals.h"

namespace km52t {

namespace {

using LetGo = void (*)();
static_assert(std::atomic<LetGo>::is_always_lock_free, "a signal handler reads them");

// The ports and the planted files: two kinds, and room to spare.
constinit std::atomic<LetGo> letGos[4] = {};

}  // namespace

void LetGoShouldASignalEnd(LetGo letGo) {
  for (std::atomic<LetGo>& slot : letGos) {
    LetGo expected = nullptr;
    if (slot.compare_exchange_strong(expected, letGo) || expected == letGo) return;
  }
}

void LetAllGoAndEndBy(int sig) {
  const int saved = errno;
  for (const std::atomic<LetGo>& slot : letGos)
    if (const LetGo letGo = slot.load()) letGo();
  EndBySignal(sig);
  errno = saved;
}

}  // namespace km52t
