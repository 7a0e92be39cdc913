#pragma once
// When Qt loses its display it ends the process with exit(), and no
// destructor closes the port: its lock file would stay, and so would the
// exclusive mode on a line that outlives us. An exit handler lets the open
// port go; these tell it which port that is.
//
// The handler works on what it was given here alone, with plain system
// calls, since it runs while the rest of the program may be half gone.

#include <string>

namespace km52t {

// The port is open on descriptor fd, locked by the file at lockPath (empty
// when unknown).
void ReleaseAtExit(int fd, const std::string& lockPath);
// The port on descriptor fd was closed the ordinary way.
void NothingToReleaseAtExit(int fd);

}  // namespace km52t
