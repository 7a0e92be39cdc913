#pragma once
// The signals by which a user ends a program, and the steps that their
// handlers share. Everything but CatchEndingSignals is async-signal-safe:
// plain system calls, no allocation, no locks.

#include <signal.h>

#include <atomic>

namespace km52t {

// SIGTERM (a logout, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal closed).
inline constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Catches each ending signal with handler, which runs with all three held off.
// One that was ignored at the start stays ignored (nohup). Gives, bit i for
// kEndingSignals[i], those now caught. The first call also starts a thread
// that does nothing but take these signals: while another thread holds them
// off, in an open that the kernel may keep for seconds, a signal still runs
// its handler at once.
unsigned CatchEndingSignals(void (*handler)(int));

// Holds the ending signals off in the calling thread for as long as it lives.
// Every other signal still comes in, so a crash keeps its report.
class EndingSignalsHeldOff {
 public:
  EndingSignalsHeldOff();
  ~EndingSignalsHeldOff();
  EndingSignalsHeldOff(const EndingSignalsHeldOff&) = delete;
  EndingSignalsHeldOff& operator=(const EndingSignalsHeldOff&) = delete;

 private:
  sigset_t old_;
};

// Waits, a millisecond at a time and two seconds at the most, for state to
// leave from; gives what it holds then. Meant for a change that another
// thread makes in a few calls that do not block.
int AwaitChangeFrom(const std::atomic<int>& state, int from);

// Gives sig its default action and lets it in: a signal that ends the
// process does so before this returns.
void EndBySignal(int sig);

}  // namespace km52t
