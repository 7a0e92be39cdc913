/*
 * Starts a program as a child whose stdout goes into a pipe. Its environment is the parent's, with
 * the entries named in env replaced, and chosen signals are reset. The parent reads whole lines
 * from the pipe and waits for the child to end, always with a deadline. Destroying the object ends
 * a child that is still running: first SIGTERM and a wait, then SIGKILL.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ending/signals.h"

extern char** environ;

namespace km52t::test {

// Reads until pending holds a newline, then gives the line without it; a timeout or the end of the
// pipe gives empty.
std::string ReadLine(int fd, std::string& pending, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pending.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (fd < 0) return {};
    // A deadline passed still takes what already waits.
    const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    pending.append(buf, static_cast<std::size_t>(n));
  }
  const std::size_t end = pending.find('\n');
  std::string line = pending.substr(0, end);
  pending.erase(0, end + 1);
  return line;
}

// Waits up to timeoutMs through a pidfd, then reaps the child with waitpid and gives its raw
// status.
std::optional<int> ReapChild(pid_t pid, int timeoutMs) {
  if (pid <= 0) return std::nullopt;
  // A pidfd turns the child's end into something poll can wait for.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    ::close(pidfd);
    if (ready <= 0) return std::nullopt;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
  return status;
}

// The ending signals stay blocked across the fork, so no handler can run in the child before the
// child resets their dispositions. errno is saved right after fork, so the caller sees fork's
// error and not one from the calls that follow.
pid_t ForkWithDefaultSignals() {
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int s : km52t::kEndingSignals) sigaddset(&ending, s);
  ::pthread_sigmask(SIG_BLOCK, &ending, &old);
  const pid_t pid = ::fork();
  const int error = errno;
  if (pid == 0) {
    for (int s : km52t::kEndingSignals) {
      struct sigaction now {};
      // A signal that is ignored stays ignored; only handled ones go back to default.
      if (::sigaction(s, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      ::sigaction(s, &dfl, nullptr);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return pid;
}

// With an empty argv or a failed pipe, it returns at once and starts no child.
ChildProcess::ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env,
                           const std::vector<int>& toDefault, bool ownGroup) {
  int fds[2];
  if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    // name keeps its '=', so "PATH=" does not match an entry such as "PATHX=1"; an entry without
    // '=' is treated as a name with an empty value.
    const std::string name = eq == std::string::npos ? entry + "=" : entry.substr(0, eq + 1);
    bool replaced = false;
    for (const std::string& mine : env) replaced = replaced || mine.rfind(name, 0) == 0;
    if (!replaced) vars.push_back(entry);
  }
  // For example, with PATH=/bin in environ and env {"PATH=/x"}, only PATH=/x reaches the child.
  vars.insert(vars.end(), env.begin(), env.end());
  // Made before the fork: the child may not allocate.
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  // The child compares getppid with this value, which catches a parent that died before
  // PR_SET_PDEATHSIG took effect.
  const pid_t parent = ::getpid();
  pid_ = ForkWithDefaultSignals();
  if (pid_ == 0) {
    // Only calls that are safe after a fork of a process with threads.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : toDefault) ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    if (ownGroup) ::setpgid(0, 0);
    // The dup2'd stdout has no close-on-exec flag, so it survives the exec, while the original
    // pipe ends close. If any step fails, or the exec itself fails, the child exits with 127.
    if (::dup2(fds[1], STDOUT_FILENO) >= 0 && ::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 &&
        ::getppid() == parent)
      ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  // Either may come first; after the exec only the child's own counts.
  if (ownGroup && pid_ > 0) ::setpgid(pid_, pid_);
  ::close(fds[1]);
  // Only the read end stays in the parent, so reads see the end of the pipe once the child's
  // stdout closes.
  out_ = fds[0];
}

// wait() clears pid_ once the child is reaped; if that wait times out, SIGKILL follows with a
// waitpid that has no deadline.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (!wait()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) ::close(out_);
}

std::string ChildProcess::readLine(int timeoutMs) {
  return ReadLine(out_, pending_, timeoutMs);
}

std::optional<int> ChildProcess::wait(int timeoutMs) {
  const std::optional<int> status = ReapChild(pid_, timeoutMs);
  // pid_ is cleared only after a reap, so a later wait or the destructor never signals a pid that
  // was already reaped.
  if (status) pid_ = -1;
  return status;
}

}  // namespace km52t::test
