#pragma once
// What an ending signal must not leave behind (the open ports' lock files,
// the files a test planted), let go by the one handler that every program
// catches those signals with.

namespace km52t {

// Adds letGo, async-signal-safe, to what LetAllGoAndEndBy calls; adding one
// again does nothing.
void LetGoShouldASignalEnd(void (*letGo)());

// Lets all go that was added, in the order added, then ends the process by
// sig. Async-signal-safe; errno is as it was should sig not end the process.
void LetAllGoAndEndBy(int sig);

// The program has begun to let all go, from a handler or at exit: a thread
// that goes on meanwhile must record nothing more, or it would be left.
void BeginEnding();
// Called by a recorder once it holds its slot: where the program has begun
// to let all go, the thread stops here for good, and the process ends
// meanwhile. The recorder holds the ending signals off.
void StopIfEnding();

}  // namespace km52t
