#pragma once
// One simulated module on a pseudo-terminal, in real time. What a program
// writes to the slave side is heard at the slave's baud rate (garbage when it
// is not the module's); answers go out one character time per byte.

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "sim/lib/module.h"

namespace sim {

class PtyServer {
 public:
  explicit PtyServer(Module& module) : module_(module) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pseudo-terminal; false with a reason in error.
  bool open(std::string& error);
  const std::string& slavePath() const { return slavePath_; }

  // Serves until stop becomes non-zero. The signals in `waitMask` are let
  // through only while waiting, so a handler that sets stop ends the loop.
  void run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

  // Told every calibration frame the module hears, whole.
  std::function<void(const km52t::Bytes&)> onCalibrationFrame;

 private:
  struct Due {
    std::int64_t atUs;
    std::uint8_t byte;
  };
  int lineBaud() const;
  void readRequests(std::int64_t nowUs);
  void schedule(const Reply& r, std::int64_t afterUs);
  void writeDue(std::int64_t nowUs);

  Module& module_;
  int master_ = -1;
  int slave_ = -1;  // held open so that the pair outlives the program's opening and closing
  std::string slavePath_;
  std::deque<Due> out_;
  std::int64_t inFreeUs_ = 0;   // when the last byte heard has fully arrived
  std::int64_t outFreeUs_ = 0;  // when the last byte queued has fully left
  std::int64_t countedUs_ = 0;  // up to when the module has counted energy
};

// Monotonic time in microseconds.
std::int64_t NowUs();

}  // namespace sim
