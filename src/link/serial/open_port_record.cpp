#include "link/serial/open_port_record.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ending/fixed_record.h"
#include "ending/let_go.h"

namespace km52t {

namespace {

struct PortData {
  std::atomic<int> fd{-1};
};

// Process-wide by nature: exit and signal handlers take no arguments. A
// program holds one port; the tests hold a few at once.
constinit FixedRecord<PortData, 8> ports;
std::atomic<bool> handlersInstalled{false};

enum class Lock { Ours, Empty, Other };

// The first line of a lock file is the pid of the process that holds it. A
// FIFO or a link put in its place is not read.
Lock LockOf(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return Lock::Other;
  char buf[32];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n == 0) return Lock::Empty;
  if (n < 0) return Lock::Other;
  long long pid = 0;
  ssize_t i = 0;
  // Eighteen digits at the most: more would overflow, and no pid has them.
  for (; i < n && i < 18 && buf[i] >= '0' && buf[i] <= '9'; ++i) pid = pid * 10 + (buf[i] - '0');
  const bool ours = i > 0 && i < n && buf[i] == '\n' && pid == static_cast<long long>(::getpid());
  return ours ? Lock::Ours : Lock::Other;
}

// While a port opens, QLockFile makes its file empty and writes its pid just
// after, on the opening thread, which goes on meanwhile: it is given a
// moment. Windows of microseconds remain: a close may remove the file between
// the check and the unlink, and another program make its own there; and
// QSerialPort clears a closing port's exclusive mode just before close(2).
bool LetGo(SlotStage stage, const char* lockPath, const PortData& port) {
  if (stage == SlotStage::Made) ::ioctl(port.fd.load(std::memory_order_relaxed), TIOCNXCL);
  if (lockPath[0] == '\0') return true;
  Lock lock = LockOf(lockPath);
  const timespec tick{0, 1000000};
  for (int i = 0; i < 100 && lock == Lock::Empty && stage == SlotStage::Making; ++i) {
    ::nanosleep(&tick, nullptr);
    lock = LockOf(lockPath);
  }
  if (lock == Lock::Ours) ::unlink(lockPath);
  return true;
}

void LetPorts(unsigned waits) {
  const int saved = errno;
  // A signal in the middle would find a slot claimed by this very thread.
  const EndingSignalsHeldOff heldOff;
  ports.release(waits, LetGo);
  errno = saved;
}

// An exit() on another thread may wait for an open or a close to end, so
// that it can clear the exclusive mode of the open port.
void LetPortsGoAtExit() {
  LetPorts(decltype(ports)::kWaitMaking | decltype(ports)::kWaitEnding);
}

void LetPortsGoOnSignal() {
  LetPorts(decltype(ports)::kWaitNone);
}

}  // namespace

PortOpening::PortOpening(const std::string& lockPath) {
  if (!handlersInstalled.exchange(true)) {
    std::atexit(LetPortsGoAtExit);
    LetGoShouldASignalEnd(LetPortsGoOnSignal);
  }
  slot_ = ports.take(lockPath);
  if (slot_ < 0)
    std::fprintf(stderr,
                 "%s: no room to record the port whose lock file is %s: should a signal end this "
                 "program, the file stays\n",
                 program_invocation_short_name, lockPath.empty() ? "unknown" : lockPath.c_str());
}

int PortOpening::opened(int fd) {
  if (slot_ < 0 || fd < 0 || opened_) return -1;
  opened_ = true;
  ports.made(slot_, [fd](PortData& port) { port.fd.store(fd, std::memory_order_relaxed); });
  return slot_;
}

PortOpening::~PortOpening() {
  if (!opened_) ports.free(slot_);
}

PortClosing::PortClosing(int mark) : slot_(mark) {
  ports.ending(slot_);
}

PortClosing::~PortClosing() {
  ports.free(slot_);
}

}  // namespace km52t
