#pragma once
// What the tests that start programs wait for: a line the child printed, and
// its end. Every wait has a deadline.

#include <sys/types.h>

#include <optional>
#include <string>

namespace km52t::test {

// Reads fd into pending until it holds a whole line, then takes that line off
// and gives it without its newline; empty when none came within timeoutMs or
// the pipe closed first.
std::string ReadLine(int fd, std::string& pending, int timeoutMs);

// Waits up to timeoutMs for the child pid to end and reaps it: its status as
// waitpid gives it, or nothing when it did not end in time.
std::optional<int> ReapChild(pid_t pid, int timeoutMs);

}  // namespace km52t::test
