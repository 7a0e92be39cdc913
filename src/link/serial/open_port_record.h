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

#include <string>

namespace km52t {

// The port is open on descriptor fd, locked by the file at lockPath (empty
// when unknown). The first call also installs an exit handler that lets
// every recorded port go.
void RecordOpenPort(int fd, const std::string& lockPath);
// The port on descriptor fd is about to be closed the ordinary way.
void RecordPortClosing(int fd);
// Lets every recorded port go, once. Async-signal-safe: plain system calls,
// no allocation, no locks.
void ReleaseRecordedPorts();

}  // namespace km52t
