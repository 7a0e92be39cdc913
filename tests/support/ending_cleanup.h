#pragma once
// A test program ended by SIGTERM, SIGINT or SIGHUP (Ctrl+C on scripts/test,
// a script that ends what it started) would leave the lock files it planted
// and QSerialPort's file for a port it held, and the next run, or another
// user's program, would meet them. The tests' own main catches those
// signals: the handler removes what is recorded here, lets every recorded
// open port go, then ends the program by the signal.

#include <sys/types.h>

#include <string>

#include "link/serial/signal_safe.h"

namespace km52t::test {

// Installs the handlers, once; a signal ignored at the start stays ignored.
void CleanUpOnEndingSignals();

// A file this program planted, or an empty folder, to be removed should a
// signal end it; files go before folders. Gives a mark for
// PlantedFileGone; -1 when no more can be recorded.
int RemoveShouldASignalEnd(const std::string& path);
// The file was removed the ordinary way, or is no longer the test's.
void PlantedFileGone(int mark);

// Held while a file that may not be there yet is made (open with O_EXCL) and
// then told as planted: signals are held off in this thread until it goes,
// and a handler on another thread waits for it, so that no file is made and
// left unrecorded.
class Planting {
 public:
  explicit Planting(const std::string& path);
  // Forgets the path unless planted() was told; lets held-off signals in.
  ~Planting();
  Planting(const Planting&) = delete;
  Planting& operator=(const Planting&) = delete;

  // The very file (dev, ino) is this program's now; the mark for
  // PlantedFileGone.
  int planted(dev_t dev, ino_t ino);

 private:
  SignalsHeldOff heldOff_;  // first made, last gone
  int mark_ = -1;
  bool planted_ = false;
};

}  // namespace km52t::test
