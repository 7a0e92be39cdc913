#include "link/serial/simulated_line.h"

#include <algorithm>

namespace km52t {

SimulatedLine::SimulatedLine(Clock& clock) : clock_(clock) {}

SimulatedLine::~SimulatedLine() {
  // The clock may outlive the line: no delivery may reach a dead object.
  clock_.cancel(toFar_.pending);
  clock_.cancel(toProgram_.pending);
}

std::int64_t SimulatedLine::bytesTimeUs(std::int64_t n, int baud) {
  // n bytes of 10 bits: n * 10 * 1e6 / baud microseconds, rounded half up.
  const std::int64_t b = std::max(baud, 1);
  return (n * 20'000'000 + b) / (2 * b);
}

std::int64_t SimulatedLine::byteTimeUs(int baud) {
  return bytesTimeUs(1, baud);
}

OpenError SimulatedLine::open(const std::string& path, int baud) {
  groupToJoin_.clear();
  if (open_) {
    lastError_ = "the port is already open";
    return OpenError::PortInUse;
  }
  if (held_.count(path) != 0) {
    lastError_ = path + " is held by another process";
    return OpenError::PortInUse;
  }
  if (const auto failing = failing_.find(path); failing != failing_.end()) {
    lastError_ = failing->second.reason;
    groupToJoin_ = failing->second.groupToJoin;
    return OpenError::Other;
  }
  if (paths_.count(path) == 0) {
    lastError_ = path + ": no such device";
    return OpenError::NoSuchPort;
  }
  lastError_.clear();
  open_ = true;
  baud_ = baud;
  path_ = path;
  rx_.clear();
  return OpenError::None;
}

void SimulatedLine::close() {
  if (!open_) return;
  stopProgramSide();
}

void SimulatedLine::stopProgramSide() {
  open_ = false;
  rx_.clear();
  // What had not yet left the port is lost with it.
  clock_.cancel(toFar_.pending);
  toFar_ = Direction{};
}

void SimulatedLine::write(const Bytes& bytes) {
  if (!open_ || bytes.empty()) return;
  written_.push_back({clock_.nowUs(), bytes});
  send(toFar_, bytes, baud_, clock_.nowUs());
}

std::uint8_t SimulatedLine::readByte() {
  if (rx_.empty()) return 0;
  const std::uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void SimulatedLine::farEndSend(const Bytes& bytes, int baud, std::int64_t startDelayUs) {
  if (bytes.empty()) return;
  send(toProgram_, bytes, baud, clock_.nowUs() + std::max<std::int64_t>(startDelayUs, 0));
}

void SimulatedLine::vanish() {
  if (!open_) return;
  paths_.erase(path_);
  stopProgramSide();
  lastError_ = path_ + ": the device went away";
  if (onLost) onLost();
}

void SimulatedLine::send(Direction& d, const Bytes& bytes, int baud, std::int64_t earliestUs) {
  const std::int64_t start = std::max(earliestUs, d.freeAtUs);
  // Continue the running count only when these bytes follow the last ones
  // without a gap and at the same rate.
  if (d.count == 0 || start != d.freeAtUs || baud != d.baud) {
    d.startUs = start;
    d.count = 0;
    d.baud = baud;
  }
  for (const std::uint8_t b : bytes) {
    ++d.count;
    d.queue.push_back({d.startUs + bytesTimeUs(d.count, baud), b});
  }
  d.freeAtUs = d.startUs + bytesTimeUs(d.count, baud);
  arm(d);
}

void SimulatedLine::arm(Direction& d) {
  if (d.pending != 0 || d.queue.empty()) return;
  const std::int64_t delay = std::max<std::int64_t>(d.queue.front().atUs - clock_.nowUs(), 0);
  d.pending = clock_.callAfter(delay, [this, &d] {
    d.pending = 0;
    deliverDue(d);
  });
}

void SimulatedLine::deliverDue(Direction& d) {
  // One byte per arrival time, so each raises its own event at its own instant.
  while (!d.queue.empty() && d.queue.front().atUs <= clock_.nowUs()) {
    const std::uint8_t b = d.queue.front().value;
    d.queue.pop_front();
    if (&d == &toFar_) {
      if (onFarEndByte) onFarEndByte(b, baud_);
    } else if (open_) {
      rx_.push_back(b);
      if (onReadyRead) onReadyRead();
    }
  }
  arm(d);
}

}  // namespace km52t
