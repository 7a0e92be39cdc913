#include "link/serial/exit_release.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace km52t {

namespace {

// Process-wide by nature: exit handlers take no arguments. Plain storage,
// so that nothing has to be destroyed or allocated at exit.
struct OpenPort {
  int fd = -1;
  char lockPath[PATH_MAX] = {};
};
OpenPort openPort;
bool handlerInstalled = false;

// The first line of a lock file is the pid of the process that holds it.
bool LockIsOurs(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[32];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  long long pid = 0;
  ssize_t i = 0;
  for (; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) pid = pid * 10 + (buf[i] - '0');
  return i > 0 && i < n && buf[i] == '\n' && pid == static_cast<long long>(::getpid());
}

void ReleaseOpenPort() {
  if (openPort.fd < 0) return;
  ::ioctl(openPort.fd, TIOCNXCL);
  if (openPort.lockPath[0] != '\0' && LockIsOurs(openPort.lockPath)) ::unlink(openPort.lockPath);
  openPort.fd = -1;
}

}  // namespace

void ReleaseAtExit(int fd, const std::string& lockPath) {
  if (!handlerInstalled) handlerInstalled = std::atexit(ReleaseOpenPort) == 0;
  openPort.fd = fd;
  openPort.lockPath[0] = '\0';
  if (lockPath.size() < sizeof openPort.lockPath)
    std::memcpy(openPort.lockPath, lockPath.c_str(), lockPath.size() + 1);
}

void NothingToReleaseAtExit(int fd) {
  if (fd != openPort.fd) return;  // another device's port, or none
  openPort.fd = -1;
  openPort.lockPath[0] = '\0';
}

}  // namespace km52t
