/*
 * Fronts a SerialDevice with settable properties. At each open the shared PortMap turns CommPort
 * into a path, and the device's result becomes a numeric code. The Settings text carries the rate.
 * The device's callbacks become the OnComm and Lost signals.
 */
#include "link/serial/mscomm.h"

#include <algorithm>

#include "link/baud.h"

namespace km52t {

namespace {
// The CommEvent value that marks a receive event.
constexpr int kCommEvReceive = 2;
}

MSComm::MSComm(std::unique_ptr<SerialDevice> device, const PortMap& ports, QObject* parent)
    : QObject(parent), device_(std::move(device)), ports_(ports) {
  device_->onReadyRead = [this] { bytesArrived(); };
  // Repeated loss reports raise Lost once; only a successful open clears lineLost_.
  device_->onLost = [this] {
    if (lineLost_) return;
    lineLost_ = true;
    emit Lost();
  };
}

// The callbacks capture this, so they are cleared before the device is closed.
MSComm::~MSComm() {
  device_->onReadyRead = nullptr;
  device_->onLost = nullptr;
  device_->close();
}

void MSComm::setSettings(const std::string& s) {
  settings_ = s;
  // A text that names no rate is kept as written but leaves the line as it was.
  if (const auto baud = BaudOfSettings(s)) {
    baud_ = *baud;
    device_->setBaudRate(baud_);
  }
}

bool MSComm::PortOpen() const {
  return device_->isOpen();
}

int MSComm::setPortOpen(bool open) {
  if (!open) {
    device_->close();
    return kCommOk;
  }
  // Cleared at every attempt, so openFailure tells only of the latest; a port already open gives
  // kCommPortInUse and records no failure.
  openFailure_ = {};
  if (device_->isOpen()) return kCommPortInUse;
  const std::string path = ports_.path(commPort_);
  if (path.empty()) return kCommNoSuchPort;
  const OpenError error = device_->open(path, baud_);
  if (error != OpenError::None)
    openFailure_ = {path, device_->lastErrorText(), device_->groupToJoin()};
  switch (error) {
    case OpenError::None:
      lineLost_ = false;
      return kCommOk;
    case OpenError::NoSuchPort:
      return kCommNoSuchPort;
    case OpenError::PortInUse:
      return kCommPortInUse;
    case OpenError::Other:
      break;
  }
  return kCommOther;
}

int MSComm::InBufferCount() const {
  return static_cast<int>(device_->bytesAvailable());
}

Bytes MSComm::Input() {
  const std::size_t waiting = device_->bytesAvailable();
  // With 5 bytes waiting, InputLen 1 takes one and InputLen 0 takes all 5.
  const std::size_t n =
      inputLen_ > 0 ? std::min(waiting, static_cast<std::size_t>(inputLen_)) : waiting;
  Bytes out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(device_->readByte());
  return out;
}

void MSComm::Output(const Bytes& bytes) {
  if (device_->isOpen()) device_->write(bytes);
}

void MSComm::bytesArrived() {
  // With RThreshold 3, arrivals that leave 2 waiting raise nothing until a third byte comes.
  if (rThreshold_ <= 0) return;
  if (device_->bytesAvailable() < static_cast<std::size_t>(rThreshold_)) return;
  commEvent_ = kCommEvReceive;
  emit OnComm();
}

}  // namespace km52t
