#pragma once
// A test program ended by SIGTERM, SIGINT or SIGHUP (Ctrl+C on scripts/test,
// a script that ends what it started) would leave the lock files it planted
// and QSerialPort's file for a port it held, and the next run, or another
// user's program, would meet them. Every test program catches those signals
// from its start (km52t_ends_cleanly): the handler removes what is recorded
// here, lets every recorded open port go, then ends the program by the
// signal.

#include <sys/stat.h>

#include <string>

#include "ending/signals.h"

namespace km52t::test {

// A file this program is about to make, to be removed should a signal end
// it. Gives a mark for PlantedFileGone; -1 when no more can be recorded.
int RemoveShouldASignalEnd(const std::string& path);
// The file was removed the ordinary way, or is no longer the test's.
void PlantedFileGone(int mark);

// Held while a file or folder that may not be there yet is made (open with
// O_EXCL, mkdir) and then told as planted: the ending signals are held off in
// this thread until it goes, and a handler on another thread waits for it,
// so that nothing is made and left unrecorded. Should a signal end the
// program, files go before folders, and only the very one (dev, ino) that
// was planted.
class Planting {
 public:
  explicit Planting(const std::string& path);
  // Forgets the path unless planted() was told.
  ~Planting();
  Planting(const Planting&) = delete;
  Planting& operator=(const Planting&) = delete;

  // What was made at the path is this program's now, as st describes it; the
  // mark for PlantedFileGone.
  int planted(const struct stat& st);

 private:
  EndingSignalsHeldOff heldOff_;  // first made, last gone
  int mark_ = -1;
  bool planted_ = false;
};

}  // namespace km52t::test
