#pragma once
// A piece of a test run as a user who may not open a device the test closed
// to others (see CloseToOthers).
//
// Root passes every permission check, so as root the piece runs in a forked
// child that has become nobody; no program is started, so the checkout may sit
// where nobody cannot reach. The child runs the piece and nothing else: no
// other thread of the test came with it, and it leaves by _exit, without a
// destructor, an exit handler or a word from the test framework. What the
// piece returns comes back through a pipe. As any other user the piece runs
// in this process.

#include <functional>
#include <string>

namespace km52t::test {

struct UnprivilegedRun {
  enum class Outcome {
    Ran,             // text is what the piece returned
    CannotDropRoot,  // this system lets no process become nobody
    Failed,          // text says how the child ended
  };
  Outcome outcome = Outcome::Failed;
  std::string text;
};

// The piece must not need another thread or a turn of the event loop; it is
// given deadlineMs before the child is killed.
UnprivilegedRun RunUnprivileged(const std::function<std::string()>& piece, int deadlineMs = 5000);

// Closes the device at path to the user RunUnprivileged runs as, and gives
// the group that owns it then; empty when it could not. As root the device
// becomes root's with group dialout where the system has one, read-write for
// owner and group, as a distribution sets up a serial port; nobody belongs to
// no group. As any other user the device is its owner's, so nobody at all may
// open it.
std::string CloseToOthers(const std::string& path);

}  // namespace km52t::test
