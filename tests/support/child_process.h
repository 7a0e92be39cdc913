#pragma once
// A program a test starts, with its standard output in a pipe, and what the
// test waits for: a line it printed, and its end. Every wait has a deadline.

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace km52t::test {

// Reads fd into pending until it holds a whole line, then takes that line off
// and gives it without its newline; empty when none came within timeoutMs or
// the pipe closed first.
std::string ReadLine(int fd, std::string& pending, int timeoutMs);

// fork(), with the ending signals held off across it, so that none runs this
// program's handler in the child, on its copy of the records of what to let
// go. The child starts with those that this program catches at their default
// action, those it ignores still ignored, and the mask as it was.
pid_t ForkWithDefaultSignals();

// Waits up to timeoutMs for the child pid to end and reaps it: its status as
// waitpid gives it, or nothing when it did not end in time.
std::optional<int> ReapChild(pid_t pid, int timeoutMs);

class ChildProcess {
 public:
  static constexpr int kDeadlineMs = 5000;

  // Starts argv[0]. env holds NAME=VALUE entries that replace or add to this
  // process's environment. The signals in toDefault start at their default
  // action, whatever the test runner was started with (a script's background
  // job starts with SIGINT ignored); none is blocked. It is sent SIGTERM
  // should the thread that started it end first: a test program ended by a
  // signal leaves no program of its own running. ownGroup: it leads a
  // process group of its own, whose id is its pid.
  explicit ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env = {},
                        const std::vector<int>& toDefault = {SIGTERM, SIGINT, SIGHUP},
                        bool ownGroup = false);
  // Where a test failed half way: ended as a user would end it, and killed
  // only when it does not end.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // -1 when it could not be started, or once it has been reaped.
  pid_t pid() const { return pid_; }
  // The next line it printed, without its newline; empty when none came.
  std::string readLine(int timeoutMs = kDeadlineMs);
  // How it ended, as waitpid gives it; nothing when it did not end in time.
  std::optional<int> wait(int timeoutMs = kDeadlineMs);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;  // printed but not yet read as a line
};

}  // namespace km52t::test
