// km52t ended while its port is open, by a signal or by the loss of its X
// server: the port must be free for the next user, lock file and all.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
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

  std::vector<std::string> offscreenEnv() const {
    return {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.path().toStdString(),
            "XDG_RUNTIME_DIR=" + home.path().toStdString()};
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
    std::unique_ptr<test::ChildProcess> km52t = startWithPortOpen(offscreenEnv());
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
      std::vector<std::string>{PORT_OPENER, "--port", "COM1=" + line.slavePath()}, offscreenEnv(),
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

void SleepMs(int ms) {
  const timespec t{ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

// A second signal while km52t closes after the first must not end it before
// the port is let go: a closed terminal sends SIGHUP twice within a
// millisecond, a logout SIGTERM then SIGHUP, a user presses Ctrl+C twice.
struct SignalPair {
  int first, second;
};

void PrintTo(const SignalPair& pair, std::ostream* os) {
  *os << sigabbrev_np(pair.first) << " then " << sigabbrev_np(pair.second);
}

class TwoSignalsE2E : public EndingE2E, public ::testing::WithParamInterface<SignalPair> {};

TEST_P(TwoSignalsE2E, LetThePortGoAtAnySpacingAndEndByASignal) {
  ASSERT_TRUE(home.isValid());
  ASSERT_GE(watcher, 0) << std::strerror(errno);
  const SignalPair pair = GetParam();
  for (int spacingMs : {0, 1, 3, 10}) {
    SCOPED_TRACE("spaced " + std::to_string(spacingMs) + " ms");
    std::unique_ptr<test::ChildProcess> km52t = startWithPortOpen(offscreenEnv());
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(::kill(km52t->pid(), pair.first), 0);
    if (spacingMs > 0) SleepMs(spacingMs);
    ASSERT_EQ(::kill(km52t->pid(), pair.second), 0);
    const std::optional<int> status = km52t->wait();
    ASSERT_TRUE(status.has_value()) << "km52t did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) &&
                (WTERMSIG(*status) == pair.first || WTERMSIG(*status) == pair.second))
        << describe(*status);
    expectPortFree();
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoSignalsE2E,
                         ::testing::Values(SignalPair{SIGTERM, SIGTERM}, SignalPair{SIGINT, SIGINT},
                                           SignalPair{SIGHUP, SIGHUP}, SignalPair{SIGTERM, SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalPair>& info) {
                           return std::string(sigabbrev_np(info.param.first)) + "Then" +
                                  sigabbrev_np(info.param.second);
                         });

// The pid on the first line of a lock file; 0 when there is none.
pid_t LockHolder(const std::string& lockPath) {
  std::ifstream in(lockPath);
  long long pid = 0;
  return in >> pid ? static_cast<pid_t>(pid) : 0;
}

// The signals the main thread holds off, from /proc.
unsigned long long HeldOffByTheMainThread(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return ~0ull;
}

unsigned long long MaskOf(std::initializer_list<int> sigs) {
  unsigned long long mask = 0;
  for (int sig : sigs) mask |= 1ull << (sig - 1);
  return mask;
}

// An open and a close that take longer than any handler would wait: a wedged
// adapter, a close that drains the line. The opener is killed should a case
// fail, and its lock file removed when it is the opener's.
class SlowLineE2E : public EndingE2E {
 protected:
  static constexpr int kSlowMs = 4000;
  // What a second signal may take to end km52t: far less than the open.
  static constexpr int kPromptlyMs = 1000;

  ~SlowLineE2E() override {
    if (!km52t) return;
    const pid_t pid = km52t->pid();
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      km52t->wait(kDeadlineMs);
      if (LockHolder(lockPath) == pid) ::unlink(lockPath.c_str());
    }
  }

  void start(int openMs, int closeMs) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env = offscreenEnv();
    env.push_back("LD_PRELOAD=" SLOW_LINE);
    // A preloaded library comes before the sanitizers' runtime.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    env.push_back("KM52T_SLOW_DEVICE=" + line.slavePath());
    env.push_back("KM52T_SLOW_OPEN_MS=" + std::to_string(openMs));
    env.push_back("KM52T_SLOW_CLOSE_MS=" + std::to_string(closeMs));
    km52t = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{PORT_OPENER, "--port", "COM1=" + line.slavePath()}, env);
    ASSERT_GT(km52t->pid(), 0);
  }

  void expectEndedBy(const std::optional<int>& status, std::initializer_list<int> sigs) {
    ASSERT_TRUE(status.has_value()) << "km52t did not end";
    bool one = false;
    for (int sig : sigs) one = one || (WIFSIGNALED(*status) && WTERMSIG(*status) == sig);
    EXPECT_TRUE(one) << describe(*status);
  }

  std::unique_ptr<test::ChildProcess> km52t;
};

TEST_F(SlowLineE2E, ASecondCtrlCDuringASlowOpenLetsThePortGoAtOnce) {
  ASSERT_TRUE(home.isValid());
  start(kSlowMs, 0);
  ASSERT_EQ(km52t->readLine(), "opening slowly");
  EXPECT_EQ(LockHolder(lockPath), km52t->pid()) << "QSerialPort makes its lock file first";
  EXPECT_EQ(HeldOffByTheMainThread(km52t->pid()), MaskOf({SIGTERM, SIGINT, SIGHUP}))
      << "the opening thread holds off the ending signals, and nothing else";
  SleepMs(300);
  ASSERT_EQ(::kill(km52t->pid(), SIGINT), 0);
  SleepMs(50);
  ASSERT_EQ(::kill(km52t->pid(), SIGINT), 0);
  expectEndedBy(km52t->wait(kPromptlyMs), {SIGINT});
  EXPECT_FALSE(exists(lockPath)) << lockPath;
}

TEST_F(SlowLineE2E, OneCtrlCDuringASlowOpenEndsKm52tOnceTheOpenIsDone) {
  ASSERT_TRUE(home.isValid());
  ASSERT_GE(watcher, 0) << std::strerror(errno);
  start(kSlowMs, 0);
  ASSERT_EQ(km52t->readLine(), "opening slowly");
  ASSERT_EQ(::kill(km52t->pid(), SIGINT), 0);
  EXPECT_EQ(km52t->readLine(kSlowMs + kDeadlineMs), "open") << "the open ends as it began";
  expectEndedBy(km52t->wait(kDeadlineMs), {SIGINT});
  expectPortFree();
}

TEST_F(SlowLineE2E, AHangUpDuringASlowCloseThatSigtermBeganLetsThePortGoAtOnce) {
  ASSERT_TRUE(home.isValid());
  start(0, kSlowMs);
  ASSERT_EQ(km52t->readLine(), "opening slowly");
  ASSERT_EQ(km52t->readLine(), "open");
  ASSERT_EQ(::kill(km52t->pid(), SIGTERM), 0);
  ASSERT_EQ(km52t->readLine(), "closing slowly");
  EXPECT_EQ(LockHolder(lockPath), km52t->pid()) << "QSerialPort removes its file after close(2)";
  EXPECT_EQ(HeldOffByTheMainThread(km52t->pid()), MaskOf({SIGTERM, SIGINT, SIGHUP}))
      << "the closing thread holds off the ending signals, and nothing else";
  ASSERT_EQ(::kill(km52t->pid(), SIGHUP), 0);
  expectEndedBy(km52t->wait(kPromptlyMs), {SIGTERM, SIGHUP});
  EXPECT_FALSE(exists(lockPath)) << lockPath;
}

// An interactive bash on a terminal of its own, as a technician's terminal
// window runs it.
class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& env) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    std::vector<std::string> argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> vars = env;
    vars.push_back("PATH=/usr/bin:/bin");
    vars.push_back("PS1=$ ");
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_ = test::ForkWithDefaultSignals();
    if (pid_ != 0) return;
    // The session leader that opens the terminal makes it its controlling one.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU})
      ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);
    if (fd < 0) ::_exit(127);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (fd > 2) ::close(fd);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ~Terminal() {
    close();
    if (pid_ > 0) test::ReapChild(pid_, kDeadlineMs);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return master_ >= 0 && pid_ > 0; }

  void type(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(master_, text.data(), text.size());
  }

  // Reads what the shell shows, so that nothing it writes ever blocks, until
  // done() holds or timeoutMs passes.
  template <typename Done>
  bool showUntil(Done done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd p{master_, POLLIN, 0};
      char buf[512];
      if (::poll(&p, 1, 10) == 1 && (p.revents & POLLIN) != 0)
        (void)!::read(master_, buf, sizeof buf);
    }
    return true;
  }

  // As a terminal window closes.
  void close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

// Whether pid ended within timeoutMs. It may be a child of another process,
// which reaps it, or end as an orphan of this one (its subreaper): then
// status tells how.
bool Ended(pid_t pid, int timeoutMs, std::optional<int>& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      status = st;
      return true;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(5);
  }
}

TEST_F(EndingE2E, ClosingTheTerminalItRunsInLetsThePortGoEveryTime) {
  ASSERT_TRUE(home.isValid());
  ASSERT_GE(watcher, 0) << std::strerror(errno);
  if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "/bin/bash is not installed";
  // km52t mostly outlives the shell that started it; it then ends as a child
  // of this process, not of init, and tells how it ended.
  struct Subreaper {
    Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  int reaped = 0;
  // The race between the two hang-ups shows only in some tries.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    Terminal terminal(offscreenEnv());
    ASSERT_TRUE(terminal.started()) << std::strerror(errno);
    terminal.type("'" + std::string(PORT_OPENER) + "' --port 'COM1=" + line.slavePath() + "'");
    ASSERT_TRUE(terminal.showUntil([&] { return LockHolder(lockPath) > 0; }, kDeadlineMs))
        << "km52t did not open its port from the shell";
    const pid_t km52t = LockHolder(lockPath);
    ASSERT_TRUE(terminal.showUntil([&] { return exclusive() == 1; }, kDeadlineMs));
    terminal.close();
    std::optional<int> status;
    ASSERT_TRUE(Ended(km52t, kDeadlineMs, status)) << "km52t outlived its terminal";
    if (status) {
      ++reaped;
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << describe(*status);
    }
    expectPortFree();
    if (HasFailure()) break;
  }
  if (reaped == 0 && !HasFailure())
    GTEST_SKIP() << "bash reaped km52t every time, so how it ended was not seen here";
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
