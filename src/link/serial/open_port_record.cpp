#include "link/serial/open_port_record.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace km52t {

namespace {

// A slot's state: a descriptor (>= 0) once the port is open, or one of these.
constexpr int kFree = -1;
constexpr int kOpening = -2;
constexpr int kReleasing = -3;
constexpr int kClosing = -4;

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");

// Process-wide by nature: exit and signal handlers take no arguments. Plain
// storage, so that nothing has to be destroyed or allocated at the end. A
// program holds one port; the tests hold a few at once.
struct Slot {
  std::atomic<int> state{kFree};
  char lockPath[PATH_MAX] = {};
};
Slot slots[8];
constexpr int kSlots = static_cast<int>(std::size(slots));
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
  // Eighteen digits at the most: more would overflow, and no pid has them.
  for (; i < n && i < 18 && buf[i] >= '0' && buf[i] <= '9'; ++i) pid = pid * 10 + (buf[i] - '0');
  return i > 0 && i < n && buf[i] == '\n' && pid == static_cast<long long>(::getpid());
}

void Release(int fd, const char* lockPath) {
  ::ioctl(fd, TIOCNXCL);
  if (lockPath[0] != '\0' && LockIsOurs(lockPath)) ::unlink(lockPath);
}

void ReleaseAtExit() {
  ReleaseRecordedPorts();
}

}  // namespace

PortOpening::PortOpening(const std::string& lockPath) {
  if (!exitHandlerInstalled.exchange(true)) std::atexit(ReleaseAtExit);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kOpening, std::memory_order_acquire))
      continue;
    slot.lockPath[0] = '\0';
    if (lockPath.size() < sizeof slot.lockPath)
      std::memcpy(slot.lockPath, lockPath.c_str(), lockPath.size() + 1);
    slot_ = i;
    return;
  }
}

void PortOpening::opened(int fd) {
  if (slot_ < 0 || fd < 0 || opened_) return;
  opened_ = true;
  slots[slot_].state.store(fd, std::memory_order_release);
}

PortOpening::~PortOpening() {
  if (slot_ >= 0 && !opened_) slots[slot_].state.store(kFree, std::memory_order_release);
}

PortClosing::PortClosing(int fd) {
  if (fd < 0) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = fd;
    if (slots[i].state.compare_exchange_strong(expected, kClosing, std::memory_order_acq_rel)) {
      slot_ = i;
      return;
    }
    // Not closed under a handler that is letting it go.
    if (expected == kReleasing) AwaitChangeFrom(slots[i].state, kReleasing);
  }
}

PortClosing::~PortClosing() {
  if (slot_ >= 0) slots[slot_].state.store(kFree, std::memory_order_release);
}

void ReleaseRecordedPorts() {
  const int saved = errno;
  // A signal that came in the middle would find the slot taken and wait for
  // this very thread.
  const SignalsHeldOff heldOff;
  for (Slot& slot : slots) {
    int state = slot.state.load(std::memory_order_acquire);
    for (;;) {
      if (state == kOpening || state == kClosing || state == kReleasing) {
        const int now = AwaitChangeFrom(slot.state, state);
        if (now == state) break;  // never ended: leave it
        state = now;
        continue;
      }
      if (state < 0) break;
      if (slot.state.compare_exchange_weak(state, kReleasing, std::memory_order_acquire)) {
        Release(state, slot.lockPath);
        slot.state.store(kFree, std::memory_order_release);
        break;
      }
    }
  }
  errno = saved;
}

}  // namespace km52t
