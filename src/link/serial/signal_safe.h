#pragma once
// What the signal handlers and the exit handler share. Everything but
// CatchEndingSignals is async-signal-safe: plain system calls, no
// allocation, no locks.

#include <signal.h>

#include <atomic>

namespace km52t {

// The signals by which a user ends a program: SIGTERM (a logout, kill),
// SIGINT (Ctrl+C) and SIGHUP (the terminal closed).
inline constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Catches each of them with handler, which runs with all three held off. One
// that was ignored at the start stays ignored (nohup). Gives, bit i for
// kEndingSignals[i], those now caught.
unsigned CatchEndingSignals(void (*handler)(int));

// Holds every signal off in the calling thread for as long as it lives.
class SignalsHeldOff {
 public:
  SignalsHeldOff();
  ~SignalsHeldOff();
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t old_;
};

// Waits, a millisecond at a time and two seconds at the most, for state to
// leave from; gives what it holds then. The thread that is to change it holds
// every signal off meanwhile, so a handler never waits for its own thread.
int AwaitChangeFrom(const std::atomic<int>& state, int from);

// Gives sig its default action and lets it in: a signal that ends the
// process does so before this returns.
void EndBySignal(int sig);

}  // namespace km52t
