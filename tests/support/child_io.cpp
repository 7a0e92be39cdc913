/*
 * Waits, each time up to a deadline, for a whole line from a child's pipe and for the child's end.
 * ReadLine keeps any bytes past the line in the caller's pending string, so that the next call
 * starts from them.
 */
#include "child_io.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace km52t::test {

std::string ReadLine(int fd, std::string& pending, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so retries after EINTR and several partial reads all share one
  // time budget.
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
    // When the pipe ends, an empty text comes back, while any partial line stays in pending.
    if (n <= 0) return {};
    pending.append(buf, static_cast<std::size_t>(n));
  }
  const std::size_t end = pending.find('\n');
  std::string line = pending.substr(0, end);
  // The newline goes too: with pending "a\nb", the result is "a" and pending keeps "b".
  pending.erase(0, end + 1);
  return line;
}

std::optional<int> ReapChild(pid_t pid, int timeoutMs) {
  if (pid <= 0) return std::nullopt;
  // A pidfd turns the child's end into something poll can wait for.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    ::close(pidfd);
    // On a timeout the child is left unreaped, so a later call can still wait for it.
    if (ready <= 0) return std::nullopt;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
  return status;
}

}  // namespace km52t::test
