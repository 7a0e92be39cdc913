#pragma once
// A pseudo-terminal for tests: the test holds the master, the program (or
// the simulator's client) opens the slave path like any serial port.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace km52t::test {

class Pty {
 public:
  // Opens a new master whose slave's lock name no other user holds; throws
  // std::system_error when the system has none.
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int masterFd() const { return master_; }
  bool isOpen() const { return master_ >= 0; }

  // Writes every byte within timeoutMs; false when the master is closed or
  // the line stays full.
  bool write(std::span<const std::uint8_t> bytes, int timeoutMs = 1000);
  // Waits up to timeoutMs for the first byte, then takes what is there, at
  // most maxBytes; timeoutMs 0 only takes what already waits. Empty when
  // nothing came or the slave is not open.
  std::vector<std::uint8_t> read(std::size_t maxBytes, int timeoutMs);
  // The baud rate the slave's user last set (its termios speed); 0 when
  // unknown.
  int slaveBaud() const;

  // Hangs up the line: the slave's user sees the device go away.
  void closeMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace km52t::test
