#pragma once
// The ports this process holds open, kept where a signal handler or an exit
// handler can let them go when no destructor will run: an exit() from Qt that
// lost its display, or a signal that ends the process while it closes.
// Letting a port go clears its exclusive mode and removes its lock file when
// the file's first line is this process's pid.
//
// Each port's record is written in full before it is published, and a
// handler on any thread waits while a port is being opened or closed, so that
// it never acts on a half-written record or a half-closed port.

#include <string>

#include "link/serial/signal_safe.h"

namespace km52t {

// Held while a port is opened, since QSerialPort makes the lock file on the
// way: signals are held off in this thread until it goes, and a handler on
// another thread waits for the open to end. The first one also installs an
// exit handler that lets every recorded port go.
class PortOpening {
 public:
  // lockPath is empty when unknown.
  explicit PortOpening(const std::string& lockPath);
  // Forgets the port unless it was opened; lets held-off signals in.
  ~PortOpening();
  PortOpening(const PortOpening&) = delete;
  PortOpening& operator=(const PortOpening&) = delete;

  // The port is open on descriptor fd.
  void opened(int fd);

 private:
  SignalsHeldOff heldOff_;  // first made, last gone
  int slot_ = -1;
  bool opened_ = false;
};

// Held while the port on descriptor fd is closed the ordinary way, since
// QSerialPort removes the lock file on the way: signals are held off in this
// thread until it goes, and a handler on another thread waits for the close
// to end.
class PortClosing {
 public:
  explicit PortClosing(int fd);
  // The port is closed: nothing is left to let go.
  ~PortClosing();
  PortClosing(const PortClosing&) = delete;
  PortClosing& operator=(const PortClosing&) = delete;

 private:
  SignalsHeldOff heldOff_;  // first made, last gone
  int slot_ = -1;
};
// Lets every recorded port go, once. Async-signal-safe: plain system calls,
// no allocation, no locks.
void ReleaseRecordedPorts();

}  // namespace km52t
