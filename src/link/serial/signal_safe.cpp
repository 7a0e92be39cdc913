#include "link/serial/signal_safe.h"

#include <pthread.h>
#include <time.h>

namespace km52t {

void HoldOffSignals(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
}

int AwaitChangeFrom(const std::atomic<int>& state, int from) {
  const timespec tick{0, 1000000};
  int now = state.load(std::memory_order_acquire);
  for (int i = 0; i < 2000 && now == from; ++i) {
    ::nanosleep(&tick, nullptr);
    now = state.load(std::memory_order_acquire);
  }
  return now;
}

void EndBySignal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace km52t
