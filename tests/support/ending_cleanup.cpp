/*
 * Records the paths a test is about to make in a FixedRecord of 256 slots, so that an ending
 * signal's handler can remove them. The first Take also adds RemovePlanted to what an ending lets
 * go. A slot is filled in by made(): RemoveShouldASignalEnd leaves it without an identity, and
 * Planting::planted gives it the dev and inode that lstat reported. It is freed when the file goes
 * the ordinary way.
 */
#include "support/ending_cleanup.h"

#include <unistd.h>

#include <atomic>

#include "ending/fixed_record.h"
#include "ending/let_go.h"

namespace km52t::test {

namespace {

// The fields are atomic because the handler's RemovePlanted reads what a test's thread fills in.
struct PlantedData {
  std::atomic<bool> identified{false};
  std::atomic<bool> folder{false};
  std::atomic<dev_t> dev{0};
  std::atomic<ino_t> ino{0};
};

// The simulator's tests plant a few dozen.
constinit FixedRecord<PlantedData, 256> plantedFiles;
std::atomic<bool> letGoAdded{false};

// Still the very one planted, where it was planted.
bool StillThere(const char* path, const PlantedData& p) {
  // A path recorded without an identity counts as still there, so whatever is at it now is
  // removed.
  if (!p.identified.load(std::memory_order_relaxed)) return true;
  struct stat st {};
  return ::lstat(path, &st) == 0 && st.st_dev == p.dev.load(std::memory_order_relaxed) &&
         st.st_ino == p.ino.load(std::memory_order_relaxed);
}

// Files first, then the folders that held them. One still being planted
// when the wait ends is of unknown identity, and is left.
void RemovePlanted() {
  using Record = decltype(plantedFiles);
  // This pass returns false for a folder, which the second pass then takes, so every file is
  // unlinked before any folder's rmdir.
  plantedFiles.release(Record::kWaitMaking,
                       [](SlotStage stage, const char* path, const PlantedData& p) {
                         if (p.folder.load(std::memory_order_relaxed)) return false;
                         if (stage != SlotStage::Making && StillThere(path, p)) ::unlink(path);
                         return true;
                       });
  plantedFiles.release(Record::kWaitMaking,
                       [](SlotStage stage, const char* path, const PlantedData& p) {
                         if (stage != SlotStage::Making && StillThere(path, p)) ::rmdir(path);
                         return true;
                       });
}

int Take(const std::string& path) {
  // The exchange lets only the first Take add the handler, even when two threads record at once.
  if (!letGoAdded.exchange(true)) LetGoShouldASignalEnd(RemovePlanted);
  return plantedFiles.take(path);
}

}  // namespace

int RemoveShouldASignalEnd(const std::string& path) {
  const int mark = Take(path);
  // A slot keeps what it held before.
  plantedFiles.made(mark, [](PlantedData& p) {
    p.identified.store(false, std::memory_order_relaxed);
    p.folder.store(false, std::memory_order_relaxed);
  });
  return mark;
}

void PlantedFileGone(int mark) {
  plantedFiles.free(mark);
}

Planting::Planting(const std::string& path) : mark_(Take(path)) {}

int Planting::planted(const struct stat& st) {
  // A second call, or one whose path could not be recorded (mark -1), changes nothing and gives
  // the same mark.
  if (mark_ < 0 || planted_) return mark_;
  planted_ = true;
  plantedFiles.made(mark_, [&st](PlantedData& p) {
    p.dev.store(st.st_dev, std::memory_order_relaxed);
    p.ino.store(st.st_ino, std::memory_order_relaxed);
    p.folder.store(S_ISDIR(st.st_mode), std::memory_order_relaxed);
    p.identified.store(true, std::memory_order_relaxed);
  });
  return mark_;
}

Planting::~Planting() {
  // Once planted, the slot stays until PlantedFileGone; until then, the path is forgotten here.
  if (!planted_) plantedFiles.free(mark_);
}

}  // namespace km52t::test
