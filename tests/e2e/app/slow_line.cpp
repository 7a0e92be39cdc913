// Preloaded into a program under test: makes the open and the close of one
// device slow, as a wedged USB adapter's open is, or a close that waits for
// the line to drain. KM52T_SLOW_DEVICE names the device; KM52T_SLOW_OPEN_MS
// and KM52T_SLOW_CLOSE_MS say how slow. The open waits before open(2), the
// close after close(2), as the kernel does, and neither wakes for a signal.
// Each says so first on standard output: "opening slowly", "closing slowly".

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> slowFd{-1};

int Ms(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

bool IsTheDevice(const char* path) {
  const char* device = std::getenv("KM52T_SLOW_DEVICE");
  return device != nullptr && path != nullptr && std::strcmp(device, path) == 0;
}

void Say(const char* text) {
  (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}

// Sleeps on through any signal.
void Wait(int ms) {
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += (ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

template <typename Real>
Real Next(const char* name) {
  return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

int Opened(const char* path, int fd) {
  if (fd >= 0 && IsTheDevice(path)) slowFd.store(fd);
  return fd;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

void SlowOpen(const char* path) {
  if (!IsTheDevice(path)) return;
  Say("opening slowly\n");
  Wait(Ms("KM52T_SLOW_OPEN_MS"));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  SlowOpen(path);
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  return Opened(path, real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  SlowOpen(path);
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  return Opened(path, real(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  SlowOpen(path);
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return Opened(path, real(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  SlowOpen(path);
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return Opened(path, real(dir, path, flags, mode));
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  int expected = fd;
  const bool slow = fd >= 0 && slowFd.compare_exchange_strong(expected, -1);
  const int result = real(fd);
  const int error = errno;
  if (slow) {
    Say("closing slowly\n");
    Wait(Ms("KM52T_SLOW_CLOSE_MS"));
  }
  errno = error;
  return result;
}

}  // extern "C"
