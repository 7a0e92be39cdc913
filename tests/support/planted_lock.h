#pragma once
// A lock file for a port, as QSerialPort writes one ("pid\napp\nhost\n"),
// planted where QSerialPort looks for it and removed again at the end, for
// the tests of what another program left behind.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "link/serial/port_lock_path.h"
#include "support/ending_cleanup.h"

namespace km52t::test {

// The pid of a process that has ended (a child that exits at once).
inline pid_t EndedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

inline std::string ThisHost() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

class PlantedLock {
 public:
  // mode is the file's; the file is this process's user's.
  PlantedLock(const std::string& devicePath, const std::string& text, mode_t mode = 0644)
      : path_(PortLockFilePath(devicePath)), mark_(RemoveShouldASignalEnd(path_)) {
    std::ofstream(path_, std::ios::trunc) << text;
    planted_ = ::chmod(path_.c_str(), mode) == 0;
  }
  ~PlantedLock() {
    ::unlink(path_.c_str());
    PlantedFileGone(mark_);
  }
  PlantedLock(const PlantedLock&) = delete;
  PlantedLock& operator=(const PlantedLock&) = delete;

  bool planted() const { return planted_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int mark_;
  bool planted_ = false;
};

// What QSerialPort writes for process pid of app on host.
inline std::string LockText(long long pid, const std::string& app, const std::string& host) {
  return std::to_string(pid) + "\n" + app + "\n" + host + "\n";
}

}  // namespace km52t::test
