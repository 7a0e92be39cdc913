// A test program ended by a signal while it holds a port and a lock file it
// planted leaves neither: the next run, and other users' programs, would
// meet them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "link/serial/port_lock_path.h"
#include "support/child_process.h"
#include "support/pty.h"

namespace km52t {
namespace {

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

TEST(EndedTestProgram, RemovesWhatItPlantedAndLetsItsPortGo) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    test::Pty port, planted;
    const std::string portLock = PortLockFilePath(port.slavePath());
    const std::string plantedLock = PortLockFilePath(planted.slavePath());
    ASSERT_FALSE(portLock.empty() || plantedLock.empty()) << "no folder for lock files";
    // Opened before the program sets exclusive mode, so that it can ask after.
    const int watcher =
        ::open(port.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watcher, 0) << std::strerror(errno);
    int exclusive = -1;
    // Should a check fail half way, the program is killed and what it left
    // goes: the port's file when it names the program, the planted one.
    pid_t holder = -1;
    struct Leftovers {
      const std::string &port, &planted;
      const pid_t& holder;
      int watcher;
      ~Leftovers() {
        ::close(watcher);
        std::ifstream in(port);
        long long pid = 0;
        if (holder > 0 && in >> pid && pid == holder) ::unlink(port.c_str());
        std::ifstream text(planted);
        std::string first, app;
        if (std::getline(text, first) && std::getline(text, app) && app == "km52t-test")
          ::unlink(planted.c_str());
      }
    } leftovers{portLock, plantedLock, holder, watcher};
    {
      test::ChildProcess program({LOCK_HOLDING_PROGRAM},
                                 {"KM52T_TEST_PORT=" + port.slavePath(),
                                  "KM52T_TEST_PLANT_FOR=" + planted.slavePath(), "GTEST_OUTPUT="});
      holder = program.pid();
      std::string line;
      do line = program.readLine();
      while (!line.empty() && line != "holding");
      ASSERT_EQ(line, "holding");
      ASSERT_TRUE(Exists(portLock)) << portLock;
      ASSERT_TRUE(Exists(plantedLock)) << plantedLock;
      ASSERT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
      ASSERT_EQ(exclusive, 1);
      ASSERT_EQ(::kill(program.pid(), sig), 0);
      const std::optional<int> status = program.wait();
      ASSERT_TRUE(status.has_value()) << "the test program did not end";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    }
    EXPECT_FALSE(Exists(portLock)) << portLock;
    EXPECT_FALSE(Exists(plantedLock)) << plantedLock;
    ASSERT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
  }
}

}  // namespace
}  // namespace km52t
