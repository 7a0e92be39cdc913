// Every program the build makes that can open a port or plant a lock file,
// ended by SIGTERM, SIGINT or SIGHUP as its first lock file appears, leaves
// no lock file, nothing in its temporary folder and no program of its own
// running. The build lists them (km52t_check_endings), so a new one is tried
// too. Runs alone: any lock file that comes meanwhile is the program's.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "link/serial/port_lock_path.h"
#include "support/child_process.h"
#include "support/planted_folder.h"
#include "support/pty.h"
#include "support/sim_process.h"

namespace km52t {
namespace {

using Clock = std::chrono::steady_clock;

struct Listed {
  std::string name;
  std::string path;
  std::vector<std::string> args;
};

void PrintTo(const Listed& p, std::ostream* os) {
  *os << p.name;
}

std::vector<Listed> ListedPrograms() {
  std::vector<Listed> programs;
  std::ifstream in(ENDING_PROGRAMS);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    if (fields.size() < 2) continue;
    programs.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
  }
  return programs;
}

// The lock files in folder, by name.
std::set<std::string> LockFiles(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("LCK..", 0) == 0) names.insert(name);
  }
  return names;
}

bool Alive(long long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// A lock file this user made that no running process holds: a port's of the
// ended program, or one it planted (which names a process that has ended).
bool LeftBehind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  std::ifstream in(path);
  long long pid = 0;
  return !(in >> pid) || !Alive(pid);
}

bool GroupGone(pid_t group, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (::kill(-group, 0) == 0 || errno == EPERM) {
    if (Clock::now() >= deadline) return false;
    ::usleep(10000);
  }
  return true;
}

class EndedProgram : public ::testing::TestWithParam<std::tuple<Listed, int>> {};

TEST_P(EndedProgram, LeavesNoLockFileAndNoProgramOfItsOwn) {
  const auto& [program, sig] = GetParam();
  test::Pty line;
  const std::string lockFolder =
      std::filesystem::path(PortLockFilePath(line.slavePath())).parent_path().string();
  ASSERT_FALSE(lockFolder.empty()) << "no folder for lock files";
  std::vector<std::unique_ptr<sim::e2e::SimProcess>> sims;
  test::PlantedFolder tmp("km52t-ended-"), out("km52t-ended-out-");
  ASSERT_FALSE(tmp.path().empty()) << tmp.error();
  std::vector<std::string> argv{program.path};
  for (std::string arg : program.args) {
    for (const std::string model : {"T6512K", "T6534K"}) {
      const std::string mark = "@" + model + "@";
      if (arg.find(mark) == std::string::npos) continue;
      sims.push_back(std::make_unique<sim::e2e::SimProcess>(
          std::vector<std::string>{"--model", model, "--address", "1", "--baud", "9600"}));
      ASSERT_FALSE(sims.back()->path().empty()) << "km52t-sim gave no line";
      arg.replace(arg.find(mark), mark.size(), sims.back()->path());
    }
    if (const auto at = arg.find("@PTY@"); at != std::string::npos)
      arg.replace(at, 5, line.slavePath());
    if (const auto at = arg.find("@DIR@"); at != std::string::npos) arg.replace(at, 5, out.path());
    argv.push_back(arg);
  }

  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0) << std::strerror(errno);
  ASSERT_GE(::inotify_add_watch(watch, lockFolder.c_str(), IN_CREATE | IN_MOVED_TO), 0)
      << lockFolder << ": " << std::strerror(errno);
  const std::set<std::string> before = LockFiles(lockFolder);
  // Its standard input stays open (serial_probe holds its port until it
  // closes): a pipe stands in for this program's while it starts.
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } inputKept{input[1]};
  const int ownInput = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(input[0], STDIN_FILENO);
  test::ChildProcess child(argv,
                           {"TMPDIR=" + tmp.path(), "XDG_RUNTIME_DIR=" + tmp.path(),
                            "GTEST_OUTPUT=", "QT_QPA_PLATFORM=offscreen"},
                           {SIGTERM, SIGINT, SIGHUP}, true);
  if (ownInput >= 0) {
    ::dup2(ownInput, STDIN_FILENO);
    ::close(ownInput);
  } else {
    ::close(STDIN_FILENO);
  }
  ::close(input[0]);
  ASSERT_GT(child.pid(), 0);
  const pid_t group = child.pid();

  // Its first lock file, within the deadline.
  bool appeared = false;
  const auto deadline = Clock::now() + std::chrono::seconds(8);
  while (!appeared && Clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) {
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(watch, buf, sizeof buf);
      for (ssize_t i = 0; i < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
        if (e->len > 0 && std::string(e->name).rfind("LCK..", 0) == 0) appeared = true;
        i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    if (const std::optional<int> ended = child.wait(0)) {
      ::close(watch);
      // As nobody, the cases that plant lock files skip.
      if (WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0)
        GTEST_SKIP() << program.name << " made no lock file as this user";
      FAIL() << program.name << " ended by itself before it made a lock file: " << *ended;
    }
  }
  ::close(watch);
  ASSERT_TRUE(appeared) << program.name << " made no lock file in 8 s";
  ASSERT_EQ(::kill(child.pid(), sig), 0);
  const std::optional<int> status = child.wait(10000);
  ASSERT_TRUE(status.has_value()) << program.name << " did not end";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig)
      << program.name << " ended otherwise: " << *status;

  EXPECT_TRUE(GroupGone(group, 5000)) << "a program it started still runs";
  if (!GroupGone(group, 0)) ::kill(-group, SIGKILL);
  for (const std::string& name : LockFiles(lockFolder)) {
    const std::string path = lockFolder + "/" + name;
    if (before.count(name) != 0 || !LeftBehind(path)) continue;
    ADD_FAILURE() << program.name << " left " << path;
    ::unlink(path.c_str());
  }
  std::string left;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path(), ec))
    left += " " + e.path().string();
  EXPECT_EQ(left, "") << program.name << " left files in its temporary folder";
}

INSTANTIATE_TEST_SUITE_P(Built, EndedProgram,
                         ::testing::Combine(::testing::ValuesIn(ListedPrograms()),
                                            ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<Listed, int>>& info) {
                           std::string name;
                           for (char c : std::get<0>(info.param).name)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + sigabbrev_np(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace km52t
