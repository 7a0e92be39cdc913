/*
 * Installs one handler for the ending signals, holds every signal off for a scope, polls an atomic
 * for a change, and re-raises a signal under its default action. A handler from CatchEndingSignals
 * can use AwaitChangeFrom and then EndBySignal, while the thread it waits on works inside
 * SignalsHeldOff.
 */
#include "link/serial/signal_safe.h"

#include <pthread.h>
#include <time.h>

#include <iterator>

namespace km52t {

unsigned CatchEndingSignals(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
  unsigned caught = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction old {};
    // When the query fails, or the signal is set to SIG_IGN, the signal is left as it is and its
    // bit stays clear.
    if (::sigaction(kEndingSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    // Bit i follows the array position, so SIGINT at index 1 sets the value 2.
    if (::sigaction(kEndingSignals[i], &sa, nullptr) == 0) caught |= 1u << i;
  }
  return caught;
}

SignalsHeldOff::SignalsHeldOff() {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old_);
}

SignalsHeldOff::~SignalsHeldOff() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int AwaitChangeFrom(const std::atomic<int>& state, int from) {
  const timespec tick{0, 1000000};
  int now = state.load(std::memory_order_acquire);
  // The loop runs at most 2000 ticks of one millisecond, so the wait lasts about two seconds at
  // the most. A signal that cuts nanosleep short only shortens that one tick.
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
  // The default action is set before the signal is let in, so the raise below takes the default
  // action and does not run the handler again.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace km52t
