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

#include <sys/types.h>

#include <functional>
#include <optional>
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

// A group's name, or its number when it has none.
std::string GroupName(gid_t gid);

// A group other than root's, with a name, that this process may give a file
// it owns: as root dialout where the system has one, or another group that
// nobody is not in; as any other user one of its own groups. Nothing when
// there is none.
std::optional<gid_t> GivableGroup();

// Closes the device at path to the user RunUnprivileged runs as, while its
// group (GivableGroup) may read and write it, and gives that group's name;
// empty when it could not. As root the device becomes root's, 0660, as a
// distribution sets up a serial port; nobody belongs to no group. As any
// other user the device stays its owner's, 0060: the owner's bits come
// first, so the owner is refused though the group may open it.
std::string CloseToOthers(const std::string& path);

}  // namespace km52t::test
