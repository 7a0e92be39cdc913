#include "ending/let_go.h"

#include <unistd.h>
#include <atomic>

#include <cerrno>

#include "ending/signals.h"

namespace km52t {

namespace {

using LetGo = void (*)();
static_assert(std::atomic<LetGo>::is_always_lock_free, "a signal handler reads them");

// The ports and the planted files: two kinds, and room to spare.
constinit std::atomic<LetGo> letGos[4] = {};
constinit std::atomic<bool> ending{false};

}  // namespace

void LetGoShouldASignalEnd(LetGo letGo) {
  for (std::atomic<LetGo>& slot : letGos) {
    LetGo expected = nullptr;
    if (slot.compare_exchange_strong(expected, letGo) || expected == letGo) return;
  }
}

void BeginEnding() {
  ending.store(true);
}

void StopIfEnding() {
  // Against the releaser's store and scan: one of the two sees the other.
  if (!ending.load()) return;
  for (;;) ::pause();
}

void LetAllGoAndEndBy(int sig) {
  const int saved = errno;
  BeginEnding();
  for (const std::atomic<LetGo>& slot : letGos)
    if (const LetGo letGo = slot.load()) letGo();
  EndBySignal(sig);
  errno = saved;
}

}  // namespace km52t
