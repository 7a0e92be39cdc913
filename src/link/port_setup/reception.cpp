/*
 * ComTR copies each arriving chunk into the shared RxBuf at RxCount and keeps the frame timer
 * restarted. frameEnd runs on the timer's tick: it logs the frame, publishes RxFrameLen and
 * cRxReady, and resets the count for the next frame. Consumers see a finished frame only through
 * cRxReady and RxFrameLen.
 */
#include "link/port_setup/reception.h"

#include <span>

#include "link/log_line.h"

namespace km52t {

Reception::Reception(ProgramState& state, MSComm& comm, Timer& frameTimer, Clock& clock,
                     const WindowLogs& logs)
    : state_(state), comm_(comm), frameTimer_(frameTimer), clock_(clock), logs_(logs) {}

void Reception::ComTR() {
  while (comm_.InBufferCount() != 0) {
    // The timer is stopped while the chunk is copied and started again after it, so the silent
    // interval is counted from the last chunk.
    frameTimer_.setEnabled(false);
    const Bytes in = comm_.Input();
    for (std::uint8_t b : in) {
      // A frame longer than the buffer (noise, a streaming module) keeps its
      // first 19001 bytes; the rest is counted and dropped.
      if (state_.RxCount >= 0 && static_cast<std::size_t>(state_.RxCount) < kRxBufSize) {
        state_.RxBuf[static_cast<std::size_t>(state_.RxCount)] = b;
        ++state_.RxCount;
      } else {
        ++dropped_;
      }
    }
    frameTimer_.setEnabled(true);
  }
}

void Reception::frameEnd() {
  frameTimer_.setEnabled(false);
  // Logging comes before RxCount is cleared because it takes the frame's length from RxCount.
  logFrame();
  state_.RxFrameLen = state_.RxCount;
  state_.cRxReady = 1;
  state_.RxCount = 0;
  dropped_ = 0;
}

void Reception::logFrame() {
  const std::uint8_t w = state_.cWindow;
  // Only windows 2, 3, 4, 5, 7 and 8 keep logs; any other code, such as 1 for port set-up, skips
  // logging.
  if (w != 2 && w != 3 && w != 4 && w != 5 && w != 7 && w != 8) return;
  const WindowLog* log = logs_.find(w);
  if (!log || !log->showsLines || !log->appendLine || !log->showsLines()) return;

  const std::span<const std::uint8_t> frame(state_.RxBuf.data(),
                                            static_cast<std::size_t>(state_.RxCount));
  const TimeOfDay now = clock_.timeOfDay();
  if (!log->threePhase) {
    state_.LogLine = RxHexLine(frame, now);
  } else {
    // For three-phase logs, option 0 logs nothing, option 1 logs characters and any other value
    // logs hex. With no option callback, nothing is logged.
    const std::uint8_t option = logs_.threePhaseOption ? logs_.threePhaseOption() : 0;
    if (option == 0) return;
    state_.LogLine = option == 1 ? RxCharLine(frame, now) : RxHexLine(frame, now);
  }
  log->appendLine(state_.LogLine);
}

}  // namespace km52t
