#pragma once
// km52t-sim as a child process run by nobody, as a user without root's
// rights would run it. A copy is run, from a folder nobody may reach: the
// build tree may sit where nobody cannot.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/planted_folder.h"

namespace sim::e2e {

class SimAsNobody {
 public:
  // Starts a copy of the simulator at simPath with args and waits up to
  // timeoutMs for the path it prints first.
  SimAsNobody(const std::string& simPath, const std::vector<std::string>& args,
              int timeoutMs = 3000);
  // Ends it, SIGKILL after SIGTERM had a deadline, and reaps it.
  ~SimAsNobody();
  SimAsNobody(const SimAsNobody&) = delete;
  SimAsNobody& operator=(const SimAsNobody&) = delete;

  // Why it could not be run as nobody; empty when it ran.
  const std::string& cannotRun() const { return cannotRun_; }
  // Empty when it printed nothing in time.
  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }

  // Waits up to timeoutMs for it to end by itself: its exit status, or -1.
  // What it wrote to stderr until then goes to errors.
  int wait(int timeoutMs, std::string& errors);

 private:
  void start(const std::string& simPath, std::vector<std::string> args, int timeoutMs);
  bool reap(int timeoutMs, int& status);

  km52t::test::PlantedFolder folder_{"km52t-sim-"};  // holds the copy
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string cannotRun_;
  std::string path_;
};

}  // namespace sim::e2e
