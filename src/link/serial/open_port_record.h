#pragma once
// The ports this process holds open, kept where a signal handler or an exit
// handler can let them go when no destructor will run: an exit() from Qt that
// lost its display, or a signal that ends the process while it closes.
// Letting a port go clears its exclusive mode and removes its lock file when
// the file's first line is this process's pid.
//
// Each port's record is written in full before it is published, and taken
// back before its descriptor is closed, so that a handler on any thread never
// acts on a half-written one.

#include <signal.h>

#include <string>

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
  int slot_ = -1;
  bool opened_ = false;
  sigset_t heldOff_;
};

// The port on descriptor fd is about to be closed the ordinary way.
void RecordPortClosing(int fd);
// Lets every recorded port go, once. Async-signal-safe: plain system calls,
// no allocation, no locks.
void ReleaseRecordedPorts();

}  // namespace km52t
