#pragma once
// A new pseudo-terminal whose slave this user may lock like a serial port.
// The simulator and the tests' terminals both need one, and neither may use Qt.

#include <string>

namespace km52t {

// At most this many terminals in a row are passed over.
inline constexpr int kMostBarredPtys = 64;

struct FreePty {
  int master = -1;  // -1 when none was had
  std::string slavePath;
  int error = 0;     // errno of the call that failed; EBUSY when every terminal tried was barred
  std::string what;  // the call that failed, or why every terminal tried was barred
};

// Opens a master with posix_openpt's flags (O_CLOEXEC too), granted and
// unlocked, whose slave has no lock file that bars this user. A barred
// terminal is held until a free one is had: devpts hands out the lowest free
// number, so closing it at once would bring the same number back.
FreePty OpenFreePty(int flags);

}  // namespace km52t
