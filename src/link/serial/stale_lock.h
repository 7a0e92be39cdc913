#pragma once
// A port's lock file that a program left when it ended without letting the
// port go, and that this user may not remove (another user's, in the sticky
// lock folder). QSerialPort reports it as a port someone holds; nobody does.

#include <optional>
#include <string>

namespace km52t {

// The sentence that tells the user what keeps them out and who can clear it,
// when the lock file at lockPath is such a file: it names a process of this
// host that has ended, and it is another owner's while this user is not root.
// Nothing when the file is missing, unreadable, not a lock file, or names a
// process that runs.
std::optional<std::string> StaleLockOfAnother(const std::string& lockPath);

}  // namespace km52t
