#pragma once
// Lock files that keep nobody off the next free pseudo-terminal names, as a
// user who left a port's lock file behind in the sticky lock folder would.
// Root plants them, in QLockFile's form for a process that has ended, and
// takes them away again when this goes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace km52t::test {

class PlantedLocks {
 public:
  PlantedLocks() = default;
  ~PlantedLocks();
  PlantedLocks(const PlantedLocks&) = delete;
  PlantedLocks& operator=(const PlantedLocks&) = delete;

  // Plants on the n terminal names devpts would hand out next, where nobody
  // looks for their lock files. Empty when done; else why not.
  std::string plantOnNextTerminals(int n);

  // Whether slavePath is one of the names planted on.
  bool covers(const std::string& slavePath) const;
  // The highest terminal number planted on; -1 when none.
  int highestNumber() const;
  // Whether a lock file was planted at lockPath.
  bool plantedAt(const std::string& lockPath) const;

 private:
  struct Planted {
    std::string slavePath;
    std::string path;
    dev_t dev;
    ino_t ino;
    int mark;  // for a signal that ends the program first
  };
  std::vector<Planted> planted_;
};

// The number of a /dev/pts/N path; -1 for any other path.
int TerminalNumber(const std::string& slavePath);

}  // namespace km52t::test
