#pragma once
// The few steps that the signal handlers and the exit handler share; each is
// async-signal-safe: plain system calls, no allocation, no locks.

#include <signal.h>

#include <atomic>

namespace km52t {

// Holds every signal off in the calling thread; old gets the mask it had.
void HoldOffSignals(sigset_t& old);

// Waits, a millisecond at a time and two seconds at the most, for state to
// leave from; gives what it holds then. The thread that is to change it holds
// every signal off meanwhile, so a handler never waits for its own thread.
int AwaitChangeFrom(const std::atomic<int>& state, int from);

// Gives sig its default action and lets it in: a signal that ends the
// process does so before this returns.
void EndBySignal(int sig);

}  // namespace km52t
