/*
 * Catches the ending signals, holds them off around work that must not be cut short, and ends the
 * process by a signal. The first CatchEndingSignals starts a detached thread that blocks all but
 * the ending and fault signals, so a signal that other threads hold off still has a thread to run
 * its handler on. EndBySignal gives a caught signal back its default action and raises it.
 */
#include "ending/signals.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace km52t {

namespace {

// A fault in a thread that holds these off would skip its handler and the
// sanitizers' report.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void* TakeEndingSignals(void*) {
  sigset_t others;
  sigfillset(&others);
  // Leaving the ending signals unblocked here is what lets the kernel deliver them to this thread.
  for (int s : kEndingSignals) sigdelset(&others, s);
  for (int s : kFaultSignals) sigdelset(&others, s);
  ::pthread_sigmask(SIG_SETMASK, &others, nullptr);
  for (;;) ::pause();
}

void StartTaker() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  const int error = ::pthread_create(&thread, &attr, TakeEndingSignals, nullptr);
  pthread_attr_destroy(&attr);
  if (error != 0)
    std::fprintf(stderr,
                 "%s: no thread to take SIGTERM, SIGINT and SIGHUP (%s): while a port opens or "
                 "closes, they wait for it\n",
                 program_invocation_short_name, std::strerror(error));
}

}  // namespace

unsigned CatchEndingSignals(void (*handler)(int)) {
  StartTaker();
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
  unsigned caught = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction old {};
    // A signal whose action cannot be read, or that was SIG_IGN, is skipped and its bit stays 0;
    // under nohup SIGHUP leaves bit 2 clear.
    if (::sigaction(kEndingSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (::sigaction(kEndingSignals[i], &sa, nullptr) == 0) caught |= 1u << i;
  }
  return caught;
}

EndingSignalsHeldOff::EndingSignalsHeldOff() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : kEndingSignals) sigaddset(&ending, s);
  ::pthread_sigmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeldOff::~EndingSignalsHeldOff() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int AwaitChangeFrom(const std::atomic<int>& state, int from) {
  const timespec tick{0, 1000000};
  int now = state.load(std::memory_order_acquire);
  // 2000 sleeps of 1 ms make the two-second limit; a result still equal to from tells the caller
  // it timed out.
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
  // The handler runs with sig blocked, so it must be unblocked for raise to deliver it under the
  // default action.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace km52t
