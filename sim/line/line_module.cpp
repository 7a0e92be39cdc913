/*
 * Puts simulated modules on the far end of a SimulatedLine. Each byte the line delivers goes to
 * every module in turn, after each has counted energy for the same time since the previous byte. A
 * module's reply is sent at the reply's rate, after an answer delay. The first part is handed to
 * the line at once with its delay; each later part waits on a clock callback. The callbacks'
 * handles are kept in pending_ so the destructor can cancel those not yet run.
 */
#include "sim/line/line_module.h"

#include <memory>

namespace sim {

LineModule::LineModule(km52t::Clock& clock, km52t::SimulatedLine& line, Module& module)
    : clock_(clock), line_(line), modules_{&module}, lastUs_(clock.nowUs()) {
  line_.onFarEndByte = [this](std::uint8_t b, int baud) { hear(b, baud); };
}

LineModule::~LineModule() {
  line_.onFarEndByte = nullptr;
  for (km52t::Clock::Handle h : pending_) clock_.cancel(h);
}

void LineModule::addModule(Module& module) {
  modules_.push_back(&module);
}

void LineModule::hear(std::uint8_t b, int baud) {
  const std::int64_t now = clock_.nowUs();
  for (Module* m : modules_) {
    m->elapse(now - lastUs_);
    if (std::optional<Reply> r = m->hear(b, baud, now)) send(*r);
  }
  lastUs_ = now;
}

void LineModule::send(const Reply& r) {
  const std::int64_t charUs = km52t::SimulatedLine::byteTimeUs(r.baud);
  // With charUs 1000 and no delay set, the first part starts 3500 us after now. Each later part
  // starts after the part before it has fully left, plus its own pause.
  std::int64_t startUs = clock_.nowUs() + answerDelayUs_.value_or(charUs * 7 / 2);
  for (const ReplyPart& part : r.parts) {
    startUs += part.pauseUs;
    const std::int64_t delay = startUs - clock_.nowUs();
    if (&part == &r.parts.front()) {
      line_.farEndSend(part.bytes, r.baud, delay);
    } else {
      // A later part starts at a fixed time after the first, so it is handed
      // to the line only then, whatever else the line has queued.
      auto handle = std::make_shared<km52t::Clock::Handle>(0);
      *handle = clock_.callAfter(delay, [this, handle, bytes = part.bytes, baud = r.baud] {
        pending_.erase(*handle);
        line_.farEndSend(bytes, baud, 0);
      });
      pending_.insert(*handle);
    }
    startUs += static_cast<std::int64_t>(part.bytes.size()) * charUs;
  }
}

}  // namespace sim
