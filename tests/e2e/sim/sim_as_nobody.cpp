/*
 * Runs a copy of the simulator as user nobody and collects what it prints. start copies the binary
 * into the owned folder, makes three close-on-exec pipes (stdout, stderr and a status pipe),
 * forks, and has the child drop root and exec the copy. The parent reads the status pipe until it
 * closes: a ChildFailure record there means the child never reached the simulator, and nothing
 * means exec went through, so the first stdout line becomes path_. wait and the destructor then
 * read stderr, reap the child, and kill it if needed.
 */
#include "sim_as_nobody.h"

#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

namespace sim::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// What the child writes on the status pipe when it cannot go on.
struct ChildFailure {
  char stage;  // 'u': could not become nobody; 'x': exec failed
  int error;
};

// poll treats a negative timeout as waiting forever, so a passed deadline is clamped to 0, which
// makes one check that does not block.
int LeftMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads from fd until a newline (stopAtNewline) or the end, or the deadline.
std::string ReadFrom(int fd, Clock::time_point deadline, bool stopAtNewline) {
  std::string text;
  // With stopAtNewline false, the loop ends only at end of file, a read error or the deadline. A
  // chunk may carry bytes past the newline, and they stay in the result.
  while (!stopAtNewline || text.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, LeftMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Zero ready descriptors means the deadline passed.
    if (ready <= 0) break;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

SimAsNobody::SimAsNobody(const std::string& simPath, const std::vector<std::string>& args,
                         int timeoutMs) {
  start(simPath, args, timeoutMs);
}

void SimAsNobody::start(const std::string& simPath, std::vector<std::string> args, int timeoutMs) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    cannotRun_ = "this system has no user nobody";
    return;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;

  if (folder_.path().empty()) {
    cannotRun_ = folder_.error();
    return;
  }
  const std::string copy = folder_.file("km52t-sim");
  std::error_code ec;
  std::filesystem::copy_file(simPath, copy, ec);
  // 0755 on both the folder and the copy lets nobody enter the folder and execute the copy, which
  // root still owns.
  if (ec || ::chmod(folder_.path().c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0) {
    cannotRun_ = "cannot copy " + simPath + " to " + copy;
    return;
  }

  int out[2], err[2], status[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  if (::pipe2(status, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return;
  }
  // Made before the fork: the child may not allocate.
  args.insert(args.begin(), copy);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = km52t::test::ForkWithDefaultSignals();
  // Taken at once, before the close calls below can overwrite errno.
  const int forkError = errno;
  if (pid_ == 0) {
    // Only calls that are safe after a fork of a process with threads. Ended
    // with this program: the credentials' change clears an earlier request.
    ChildFailure failure{'u', 0};
    // setgroups and setgid need root, so they must come before setuid. The geteuid check proves
    // root is gone. Comparing getppid with the saved pid catches a parent that ended before the
    // death signal was armed. dup2 does not carry O_CLOEXEC over, so the new stdout and stderr
    // survive exec while the original pipe ends close.
    if (::dup2(out[1], STDOUT_FILENO) >= 0 && ::dup2(err[1], STDERR_FILENO) >= 0 &&
        ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
        ::geteuid() != 0 && ::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() == parent) {
      ::execv(argv[0], argv.data());
      // execv returns only when it failed.
      failure.stage = 'x';
    }
    failure.error = errno;
    (void)!::write(status[1], &failure, sizeof failure);
    ::_exit(127);
  }
  // The parent drops its write ends so its reads see end of file once the child execs or exits.
  for (int fd : {out[1], err[1], status[1]}) ::close(fd);
  out_ = out[0];
  err_ = err[0];
  if (pid_ < 0) {
    ::close(status[0]);
    cannotRun_ = std::string("fork: ") + std::strerror(forkError);
    return;
  }

  // The status pipe closes on a successful exec.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string said = ReadFrom(status[0], deadline, false);
  ::close(status[0]);
  // Any other length, normally zero bytes because exec closed the pipe, counts as started.
  if (said.size() == sizeof(ChildFailure)) {
    ChildFailure failure{};
    std::memcpy(&failure, said.data(), sizeof failure);
    cannotRun_ = failure.stage == 'u'
                     ? "this system lets no process become nobody"
                     : "nobody cannot run " + copy + ": " + std::strerror(failure.error);
    return;
  }
  // Shares the deadline with the status read, so start waits at most timeoutMs in all.
  const std::string line = ReadFrom(out_, deadline, true);
  if (line.find('\n') != std::string::npos) path_ = line.substr(0, line.find('\n'));
}

bool SimAsNobody::reap(int timeoutMs, int& status) {
  const std::optional<int> ended = km52t::test::ReapChild(pid_, timeoutMs);
  if (!ended) return false;
  status = *ended;
  // Marks the child as gone so wait and the destructor leave it alone.
  pid_ = -1;
  return true;
}

int SimAsNobody::wait(int timeoutMs, std::string& errors) {
  if (pid_ < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // stderr ends when the process does.
  errors = ReadFrom(err_, deadline, false);
  int status = 0;
  // Reading stderr to its end before reaping keeps a child that fills the pipe from blocking
  // forever. The reap gets only the time left.
  if (!reap(LeftMs(deadline), status)) return -1;
  // A signal maps to 128 plus its number, as in a shell: SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SimAsNobody::~SimAsNobody() {
  if (pid_ > 0) {
    int status = 0;
    ::kill(pid_, SIGTERM);
    // SIGTERM gets 2 s. After that, SIGKILL and a blocking waitpid, which cannot be refused.
    if (!reap(2000, status)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

}  // namespace sim::e2e
