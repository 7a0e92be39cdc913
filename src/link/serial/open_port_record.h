#pragma once
// The ports this process holds, kept where a signal handler or an exit
// handler can let them go when no destructor will run: an ending signal that
// comes while the program closes, or while a port opens or closes, and an
// exit() from Qt that lost its display. Letting a port go clears its
// exclusive mode where the port's descriptor is known to be open, and removes
// its lock file when the file's first line is this process's pid.
//
// The lock file's path is recorded before the open begins, so a signal
// handler never waits for an open or a close, however long the kernel takes
// over it. The exit handler does wait, two seconds at the most, for one
// under way on another thread.

#include <string>

#include "ending/signals.h"

namespace km52t {

// Held while a port is opened, since QSerialPort makes the lock file on the
// way: the ending signals are held off in this thread until it goes, so that
// another thread takes them while the kernel may keep this one. The first
// one also installs the handlers' part: at exit and on an ending signal,
// every recorded port is let go.
class PortOpening {
 public:
  // lockPath is empty when unknown.
  explicit PortOpening(const std::string& lockPath);
  // Forgets the port unless it was opened.
  ~PortOpening();
  PortOpening(const PortOpening&) = delete;
  PortOpening& operator=(const PortOpening&) = delete;

  // The port is open on descriptor fd: the mark for PortClosing, -1 when the
  // port is not recorded.
  int opened(int fd);

 private:
  EndingSignalsHeldOff heldOff_;  // first made, last gone
  int slot_ = -1;
  bool opened_ = false;
};

// Held while the port that opened() marked is closed the ordinary way, since
// QSerialPort removes the lock file only after close(2), which may wait for
// the line to drain: the ending signals are held off in this thread until it
// goes. A handler meanwhile removes the lock file and touches no descriptor,
// since the port's number may already be another file's.
class PortClosing {
 public:
  explicit PortClosing(int mark);
  // The port is closed: nothing is left to let go.
  ~PortClosing();
  PortClosing(const PortClosing&) = delete;
  PortClosing& operator=(const PortClosing&) = delete;

 private:
  EndingSignalsHeldOff heldOff_;  // first made, last gone
  int slot_;
};

}  // namespace km52t
