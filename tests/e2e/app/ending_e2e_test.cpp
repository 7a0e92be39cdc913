// km52t ended while its port is open, by a signal or by the loss of its X
// server: the port must be free for the next user, lock file and all.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/serial/port_lock_path.h"
#include "support/child_process.h"
#include "support/port_holder.h"
#include "support/pty.h"

extern char** environ;

namespace km52t {
namespace {

constexpr int kDeadlineMs = 5000;

std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("ended by ") + ::strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  return "ended otherwise";
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

class EndingE2E : public ::testing::Test {
 protected:
  EndingE2E()
      : lockPath(PortLockFilePath(line.slavePath())),
        // Opened before km52t sets exclusive mode, so that it can ask after.
        watcher(::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~EndingE2E() override {
    if (watcher >= 0) ::close(watcher);
  }

  // km52t with its port open on the line.
  std::unique_ptr<test::ChildProcess> startWithPortOpen(const std::vector<std::string>& env) {
    auto km52t = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{PORT_OPENER, "--port", "COM1=" + line.slavePath()}, env);
    EXPECT_GT(km52t->pid(), 0);
    EXPECT_EQ(km52t->readLine(), "open");
    EXPECT_TRUE(exists(lockPath)) << "km52t's lock file is not where QSerialPort keeps it: "
                                  << lockPath;
    EXPECT_EQ(exclusive(), 1);
    return km52t;
  }

  int exclusive() const {
    int on = -1;
    return ::ioctl(watcher, TIOCGEXCL, &on) == 0 ? on : -1;
  }

  // What every ending must leave: the port free for the next program.
  void expectPortFree() {
    EXPECT_FALSE(exists(lockPath)) << lockPath;
    EXPECT_EQ(exclusive(), 0);
    test::PortHolder next(line.slavePath());
    EXPECT_EQ(next.said(), "held");
  }

  QTemporaryDir home;
  test::Pty line;
  const std::string lockPath;
  int watcher;
};

// The signals a process catches and ignores, from /proc.
struct Dispositions {
  unsigned long long caught = 0, ignored = 0;
  bool catches(int sig) const { return (caught >> (sig - 1) & 1) != 0; }
  bool ignores(int sig) const { return (ignored >> (sig - 1) & 1) != 0; }
};

Dispositions dispositionsOf(pid_t pid) {
  Dispositions d;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) d.caught = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) d.ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  return d;
}

TEST_F(EndingE2E, EachEndingSignalLetsThePortGoAndEndsByThatSignal) {
  ASSERT_TRUE(home.isValid());
  ASSERT_GE(watcher, 0) << std::strerror(errno);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    std::unique_ptr<test::ChildProcess> km52t = startWithPortOpen(
        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.path().toStdString(),
         "XDG_RUNTIME_DIR=" + home.path().toStdString()});
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(dispositionsOf(km52t->pid()).catches(sig));
    ASSERT_EQ(::kill(km52t->pid(), sig), 0);
    const std::optional<int> status = km52t->wait();
    ASSERT_TRUE(status.has_value()) << "km52t did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << describe(*status);
    expectPortFree();
  }
}

TEST_F(EndingE2E, ASignalIgnoredAtTheStartStaysIgnored) {
  ASSERT_TRUE(home.isValid());
  // As nohup starts a program: the hang-up ignored, the others as they were.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &old), 0);
  std::unique_ptr<test::ChildProcess> km52t = std::make_unique<test::ChildProcess>(
      std::vector<std::string>{PORT_OPENER, "--port", "COM1=" + line.slavePath()},
      std::vector<std::string>{"QT_QPA_PLATFORM=offscreen",
                               "XDG_CONFIG_HOME=" + home.path().toStdString(),
                               "XDG_RUNTIME_DIR=" + home.path().toStdString()},
      std::vector<int>{SIGTERM, SIGINT});
  ::sigaction(SIGHUP, &old, nullptr);
  ASSERT_EQ(km52t->readLine(), "open");
  const Dispositions d = dispositionsOf(km52t->pid());
  EXPECT_TRUE(d.ignores(SIGHUP));
  EXPECT_FALSE(d.catches(SIGHUP));
  EXPECT_TRUE(d.catches(SIGTERM));
  EXPECT_TRUE(d.catches(SIGINT));
  ASSERT_EQ(::kill(km52t->pid(), SIGTERM), 0);
  ASSERT_TRUE(km52t->wait().has_value());
  expectPortFree();
}

// Xvfb on a display number of its choosing.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the display-number pipe comes through, and under a number of its own.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",
                                     "tcp",           "-screen",    "0", "800x600x24"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string pending;
    const std::string number = pid_ > 0 ? test::ReadLine(fds[0], pending, kDeadlineMs) : "";
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

  // Ended as a session ends it: the server drops every client and removes
  // its socket and lock file.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(EndingE2E, ALostXServerLeavesThePortFreeAndStatusOne) {
  ASSERT_TRUE(home.isValid());
  ASSERT_GE(watcher, 0) << std::strerror(errno);
  if (!exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  std::unique_ptr<test::ChildProcess> km52t =
      startWithPortOpen({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display(), "XAUTHORITY=/dev/null",
                         "XDG_CONFIG_HOME=" + home.path().toStdString(),
                         "XDG_RUNTIME_DIR=" + home.path().toStdString()});
  ASSERT_FALSE(HasFailure());
  x.stop();
  const std::optional<int> status = km52t->wait();
  ASSERT_TRUE(status.has_value()) << "km52t did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  expectPortFree();
}

}  // namespace
}  // namespace km52t
