// What the exit handler lets go of a recorded port, seen from outside a
// child that records one and exits.

#include "link/serial/open_port_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/pty.h"

namespace km52t {
namespace {

// Writes a pid in decimal, the form the lock texts are built from.
std::string Pid(pid_t pid) {
  return std::to_string(pid);
}

// A forked child opens a pty slave inside a PortOpening, writes the lock file and sets exclusive
// mode. Once the child exits, the parent checks whether the lock file is gone and whether
// exclusive mode was dropped.
TEST(OpenPortRecord, TheExitHandlerRemovesOnlyALockFileThatIsThisProcesss) {
  const char* tmp = std::getenv("TMPDIR");
  // A private directory under TMPDIR, or under /tmp when TMPDIR is unset or empty, keeps the lock
  // file apart from other runs.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/km52t-record-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  const std::string lockPath = pattern + "/LCK..port";
  const pid_t parent = ::getpid();

  // These are the ways the child ends; an exit from a detached thread runs the exit handler while
  // the main thread is elsewhere.
  enum class Ending {
    Exit,
    ExitFromAThread,
    ExitFromAThreadWhileTheOpenEnds,  // the handler waits for the open
    ClosedBeforeTheExit,              // closed the ordinary way: nothing left to do
  };
  const struct {
    const char* what;
    // The lock file's text, for the exiting child's pid.
    std::function<std::string(pid_t)> text;
    Ending ending;
    bool removed;
  } cases[] = {
      {"this process's", [](pid_t me) { return Pid(me) + "\nkm52t\nhost\n"; }, Ending::Exit, true},
      {"this process's, exit() from another thread",
       [](pid_t me) { return Pid(me) + "\nkm52t\nhost\n"; }, Ending::ExitFromAThread, true},
      {"this process's, exit() from another thread while the port opens",
       [](pid_t me) { return Pid(me) + "\nkm52t\nhost\n"; },
       Ending::ExitFromAThreadWhileTheOpenEnds, true},
      {"another process's", [parent](pid_t) { return Pid(parent) + "\nkm52t\nhost\n"; },
       Ending::Exit, false},
      {"a pid that only starts with this one's",
       [](pid_t me) { return Pid(me) + "1\nkm52t\nhost\n"; }, Ending::Exit, false},
      {"this pid with no line end", [](pid_t me) { return Pid(me); }, Ending::Exit, false},
      {"empty", [](pid_t) { return std::string(); }, Ending::Exit, false},
      {"this process's, the port closed before", [](pid_t me) { return Pid(me) + "\n"; },
       Ending::ClosedBeforeTheExit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pty for each case keeps one case's exclusive mode from leaking into the next.
    test::Pty line;
    // Opened before the child sets exclusive mode, so that it can ask after.
    const int watcher = ::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0) << std::strerror(errno);
    ::unlink(lockPath.c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int fd = -1;
      int mark = -1;
      {
        // The lock file is written while the opening is in progress, between constructing the
        // PortOpening and calling opened(fd).
        PortOpening opening(lockPath);
        fd = ::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY);
        std::ofstream(lockPath) << c.text(::getpid());
        // _exit skips the exit handler, so a failed set-up shows as status 3 rather than as a
        // clean exit.
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) ::_exit(3);
        if (c.ending == Ending::ExitFromAThreadWhileTheOpenEnds) {
          // exit() is called from another thread while this one sleeps 50 ms inside the opening;
          // the handler must wait for opened(fd) before acting.
          std::thread([] { std::exit(0); }).detach();
          const timespec aWhile{0, 50 * 1000 * 1000};
          ::nanosleep(&aWhile, nullptr);
        }
        mark = opening.opened(fd);
      }
      if (c.ending == Ending::ClosedBeforeTheExit) {
        // Closing through PortClosing with the mark from opened(fd) leaves nothing for the handler
        // to do.
        const PortClosing closing(mark);
      }
      if (c.ending == Ending::ExitFromAThread) std::thread([] { std::exit(0); }).detach();
      if (c.ending == Ending::Exit || c.ending == Ending::ClosedBeforeTheExit) std::exit(0);
      // The main thread waits here so that only the detached thread's exit() ends the child.
      for (;;) ::pause();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Only a lock file whose text is this child's pid followed by a line end is removed. A file
    // with another pid, a longer number, no line end or no text at all stays.
    EXPECT_EQ(::access(lockPath.c_str(), F_OK) != 0, c.removed);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    // Exclusive mode is found dropped in every case but the closed one, where it is still set.
    EXPECT_EQ(exclusive, c.ending == Ending::ClosedBeforeTheExit ? 1 : 0);
    ::close(watcher);
  }
  ::unlink(lockPath.c_str());
  ::rmdir(pattern.c_str());
}

}  // namespace
}  // namespace km52t
