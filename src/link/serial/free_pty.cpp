/*
 * Opens pseudo-terminals one after another until one's slave has no lock file barring this user.
 * Each barred master stays open, so devpts cannot hand its number back. All of them are closed
 * once a free terminal, a failed call or the limit ends the loop.
 */
#include "link/serial/free_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "link/serial/port_lock_path.h"

namespace km52t {

FreePty OpenFreePty(int flags) {
  FreePty got;
  std::vector<int> barred;
  std::string firstBarredLock;
  for (;;) {
    const int fd = ::posix_openpt(flags);
    if (fd < 0) {
      got.error = errno;
      got.what = "posix_openpt";
      break;
    }
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
      got.error = errno;
      got.what = "pseudo-terminal set-up";
      ::close(fd);
      break;
    }
    const std::string lock = PortLockFilePath(name);
    if (!LockFileBarsThisUser(lock)) {
      got.master = fd;
      got.slavePath = name;
      break;
    }
    // Only the first barred terminal's lock path is kept, for the message.
    if (barred.empty()) firstBarredLock = lock;
    barred.push_back(fd);
    if (static_cast<int>(barred.size()) == kMostBarredPtys) {
      got.error = EBUSY;
      got.what = std::to_string(kMostBarredPtys) +
                 " pseudo-terminals in a row have lock files of other users, the first " +
                 firstBarredLock;
      break;
    }
  }
  // Closing only here keeps every barred number taken while later ones are tried; the master
  // returned is never among them.
  for (int fd : barred) ::close(fd);
  return got;
}

}  // namespace km52t
