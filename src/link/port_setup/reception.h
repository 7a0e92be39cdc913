#pragma once
// Gathers received bytes into RxBuf and ends a frame when the line has been
// silent for the frame-gap time.

#include "link/port_setup/window_logs.h"
#include "link/serial/mscomm.h"
#include "shared/program_state.h"
#include "toolkit/clock.h"
#include "toolkit/timer.h"

namespace km52t {

class Reception {
 public:
  Reception(ProgramState& state, MSComm& comm, Timer& frameTimer, Clock& clock,
            const WindowLogs& logs);

  // Moves every waiting byte into RxBuf, restarting the frame timer at each.
  void ComTR();
  // The frame timer's tick.
  void frameEnd();

  // Bytes of the current frame that did not fit in RxBuf.
  std::int64_t droppedBytes() const { return dropped_; }

 private:
  void logFrame();

  ProgramState& state_;
  MSComm& comm_;
  Timer& frameTimer_;
  Clock& clock_;
  const WindowLogs& logs_;
  std::int64_t dropped_ = 0;
};

}  // namespace km52t
