#pragma once
// Resident memory of this process, KiB, for the benchmarks and the soak: in
// all, and the parts of it that are heap (anon), mapped files (file:
// libraries, fonts) and memory shared with the display (shmem: window
// pictures under X).

#include <fstream>
#include <string>

namespace km52t::test {

struct Resident {
  long all = 0, anon = 0, file = 0, shmem = 0;
};

inline Resident ReadResident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kib) r.all = kib;
    if (key == "RssAnon:" && status >> kib) r.anon = kib;
    if (key == "RssFile:" && status >> kib) r.file = kib;
    if (key == "RssShmem:" && status >> kib) r.shmem = kib;
    status.ignore(1 << 12, '\n');
  }
  return r;
}

}  // namespace km52t::test
