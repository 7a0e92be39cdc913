#include "link/serial/open_port_record.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace km52t {

namespace {

// A slot's state: a descriptor (>= 0) once its record is complete, or one of these.
constexpr int kFree = -1;
constexpr int kWriting = -2;
constexpr int kReleasing = -3;

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");

// Process-wide by nature: exit and signal handlers take no arguments. Plain
// storage, so that nothing has to be destroyed or allocated at the end. A
// program holds one port; the tests hold a few at once.
struct Slot {
  std::atomic<int> state{kFree};
  char lockPath[PATH_MAX] = {};
};
Slot slots[8];
std::atomic<bool> exitHandlerInstalled{false};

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

void Release(int fd, const char* lockPath) {
  ::ioctl(fd, TIOCNXCL);
  if (lockPath[0] != '\0' && LockIsOurs(lockPath)) ::unlink(lockPath);
}

// Another thread is letting this slot go; it holds every signal off while it
// does, so it is never the thread that waits here.
void AwaitRelease(const Slot& slot) {
  const timespec tick{0, 1000000};
  for (int i = 0; i < 2000 && slot.state.load(std::memory_order_acquire) == kReleasing; ++i)
    ::nanosleep(&tick, nullptr);
}

void ReleaseAtExit() {
  ReleaseRecordedPorts();
}

}  // namespace

void RecordOpenPort(int fd, const std::string& lockPath) {
  if (fd < 0) return;
  if (!exitHandlerInstalled.exchange(true)) std::atexit(ReleaseAtExit);
  for (Slot& slot : slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
      continue;
    slot.lockPath[0] = '\0';
    if (lockPath.size() < sizeof slot.lockPath)
      std::memcpy(slot.lockPath, lockPath.c_str(), lockPath.size() + 1);
    slot.state.store(fd, std::memory_order_release);
    return;
  }
}

void RecordPortClosing(int fd) {
  if (fd < 0) return;
  for (Slot& slot : slots) {
    int expected = fd;
    if (slot.state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel)) return;
    if (expected == kReleasing) AwaitRelease(slot);
  }
}

void ReleaseRecordedPorts() {
  const int saved = errno;
  // A signal that came in the middle would find the slot taken and wait for
  // this very thread.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  for (Slot& slot : slots) {
    int state = slot.state.load(std::memory_order_acquire);
    while (state >= 0 &&
           !slot.state.compare_exchange_weak(state, kReleasing, std::memory_order_acquire)) {
    }
    if (state >= 0) {
      Release(state, slot.lockPath);
      slot.state.store(kFree, std::memory_order_release);
    } else if (state == kReleasing) {
      AwaitRelease(slot);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
}

}  // namespace km52t
