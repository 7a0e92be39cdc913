#include "support/ending_cleanup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "link/serial/open_port_record.h"

namespace km52t::test {

namespace {

constexpr int kFree = 0;
constexpr int kWriting = 1;
constexpr int kRecorded = 2;
constexpr int kPlanting = 3;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the marks");

// Fixed storage that a signal handler may read: a record is written whole
// before it is marked recorded. The simulator's tests plant a few dozen.
struct Planted {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
  bool identified = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
Planted records[256];
std::atomic<bool> installed{false};

// Files first, then the folders that held them.
void RemovePlanted() {
  for (bool folders : {false, true}) {
    for (Planted& p : records) {
      int state = p.state.load(std::memory_order_acquire);
      if (state == kPlanting) state = AwaitChangeFrom(p.state, kPlanting);
      if (state != kRecorded) continue;
      struct stat st {};
      if (p.identified && (::lstat(p.path, &st) != 0 || st.st_dev != p.dev || st.st_ino != p.ino))
        continue;
      if (folders)
        ::rmdir(p.path);
      else
        ::unlink(p.path);
    }
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  RemovePlanted();
  ReleaseRecordedPorts();
  EndBySignal(sig);
  errno = saved;
}

// A slot taken for path, in state kWriting; -1 when none is free.
int Take(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(records)); ++i) {
    Planted& p = records[i];
    int expected = kFree;
    if (!p.state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) continue;
    std::memcpy(p.path, path.c_str(), path.size() + 1);
    p.identified = false;
    return i;
  }
  return -1;
}

}  // namespace

void CleanUpOnEndingSignals() {
  if (!installed.exchange(true)) CatchEndingSignals(OnSignal);
}

int RemoveShouldASignalEnd(const std::string& path) {
  const int mark = Take(path);
  if (mark >= 0) records[mark].state.store(kRecorded, std::memory_order_release);
  return mark;
}

Planting::Planting(const std::string& path) {
  mark_ = Take(path);
  if (mark_ >= 0) records[mark_].state.store(kPlanting, std::memory_order_release);
}

int Planting::planted(dev_t dev, ino_t ino) {
  if (mark_ < 0 || planted_) return mark_;
  planted_ = true;
  Planted& p = records[mark_];
  p.identified = true;
  p.dev = dev;
  p.ino = ino;
  p.state.store(kRecorded, std::memory_order_release);
  return mark_;
}

Planting::~Planting() {
  if (mark_ >= 0 && !planted_) records[mark_].state.store(kFree, std::memory_order_release);
}

void PlantedFileGone(int mark) {
  if (mark >= 0 && mark < static_cast<int>(std::size(records)))
    records[mark].state.store(kFree, std::memory_order_release);
}

}  // namespace km52t::test
