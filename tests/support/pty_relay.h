#pragma once
// Two pseudo-terminals joined like a null-modem cable: what one slave's user
// writes, the other slave's user reads. Lets two programs that each open a
// device path (the program and a libmodbus slave) talk to each other.

#include <atomic>
#include <thread>

#include "support/pty.h"

namespace km52t::test {

class PtyRelay {
 public:
  // Holds both slaves open, raw, so that neither master hangs up while its
  // user opens or closes the path; then copies bytes both ways until
  // destroyed. The ptys must outlive the relay and are its alone meanwhile.
  PtyRelay(Pty& a, Pty& b);
  ~PtyRelay();
  PtyRelay(const PtyRelay&) = delete;
  PtyRelay& operator=(const PtyRelay&) = delete;

  // False when a slave could not be held or the copying stopped on an error.
  bool working() const { return working_; }

 private:
  void run();

  Pty& a_;
  Pty& b_;
  int heldA_ = -1;
  int heldB_ = -1;
  int stop_ = -1;  // eventfd
  std::atomic<bool> working_{false};
  std::thread thread_;
};

}  // namespace km52t::test
