#pragma once
// km52t-sim as a child process, and the program's end of its pseudo-terminal
// opened like a serial port. Every wait has a deadline.

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace sim::e2e {

class SimProcess {
 public:
  // Starts km52t-sim with args and waits up to timeoutMs for the path it prints.
  SimProcess(const std::vector<std::string>& args, int timeoutMs = 3000);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Empty when the process printed nothing in time.
  const std::string& path() const { return path_; }
  // The next line it printed after the path, without its newline; empty when
  // none came within timeoutMs.
  std::string readLine(int timeoutMs);
  // Sends SIGTERM and waits; the exit status, or -1 when it did not end in time.
  int terminate(int timeoutMs = 3000);
  // Waits for the process to end by itself; the exit status, or -1 when it did
  // not end in time.
  int wait(int timeoutMs = 3000);

 private:
  km52t::test::ChildProcess child_;
  std::string path_;
};

class SerialClient {
 public:
  // Opens the path raw at baud; isOpen() tells whether that worked.
  SerialClient(const std::string& path, int baud);
  ~SerialClient();
  SerialClient(const SerialClient&) = delete;
  SerialClient& operator=(const SerialClient&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  bool setBaud(int baud);
  bool write(const std::vector<std::uint8_t>& bytes);
  // Collects bytes until n have come or timeoutMs has passed.
  std::vector<std::uint8_t> read(std::size_t n, int timeoutMs);

 private:
  int fd_ = -1;
};

}  // namespace sim::e2e
