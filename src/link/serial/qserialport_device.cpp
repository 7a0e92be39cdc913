#include "link/serial/qserialport_device.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/serial/group_to_join.h"
#include "link/serial/open_port_record.h"
#include "link/serial/port_lock_path.h"
#include "link/serial/stale_lock.h"

namespace km52t {

namespace {

// A run this long without a byte in between means the device is gone even
// when its path is still there.
constexpr int kReadErrorRunOfLoss = 100;

bool pathExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// Why the line went away, asked of the line itself: QSerialPort's text for a
// read that found the line hung up names whatever errno an earlier call left.
std::string lossCause(int fd, const std::string& path, const std::string& portText) {
  std::string cause;
  pollfd p{fd, POLLIN, 0};
  termios t{};
  if (fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0)
    cause = "the line was hung up";
  else if (fd >= 0 && ::tcgetattr(fd, &t) != 0)
    cause = std::strerror(errno);
  if (!pathExists(path))
    cause += std::string(cause.empty() ? "" : ", ") + "its device node is gone";
  return cause.empty() ? portText : cause;
}

}  // namespace

QSerialPortDevice::QSerialPortDevice(std::ostream& diagnostics) : diag_(diagnostics) {
  QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
    readErrorRun_ = 0;
    if (!losing_ && onReadyRead) onReadyRead();
  });
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError e) { portError(e); });
}

QSerialPortDevice::~QSerialPortDevice() {
  onReadyRead = nullptr;
  onLost = nullptr;
  closePort();
}

OpenError QSerialPortDevice::open(const std::string& path, int baud) {
  if (losing_) finishLoss();  // a loss whose close has not run yet
  groupToJoin_.clear();
  if (port_.isOpen()) {
    lastError_ = "the port is already open";
    return OpenError::PortInUse;
  }
  path_ = path;
  losing_ = false;
  readErrorRun_ = 0;
  if (path.empty() || (!pathExists(path) && (errno == ENOENT || errno == ENOTDIR))) {
    lastError_ = std::strerror(ENOENT);
    return OpenError::NoSuchPort;
  }

  port_.setPortName(QString::fromStdString(path));
  port_.setBaudRate(baud);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  {
    PortOpening opening(PortLockFilePath(path_));
    if (port_.open(QIODevice::ReadWrite)) {
      recordMark_ = opening.opened(static_cast<int>(port_.handle()));
      lastError_.clear();
      return OpenError::None;
    }
  }

  const QSerialPort::SerialPortError error = port_.error();
  lastError_ = port_.errorString().toStdString();
  port_.clearError();
  if (error == QSerialPort::DeviceNotFoundError) return OpenError::NoSuchPort;
  if (error == QSerialPort::PermissionError) return sortRefusal();
  return OpenError::Other;
}

// QSerialPort gives one error for a port another process holds (its lock
// file, or the exclusive mode another program set), for a lock file that an
// ended program of another user left, and for a permission the system
// refuses us (a user outside the dialout group). Only the first is "in use";
// the second says who can remove the file; the third may name a group the
// user can join.
OpenError QSerialPortDevice::sortRefusal() {
  if (::access(path_.c_str(), R_OK | W_OK) == 0) {
    if (const std::optional<std::string> stale = StaleLockOfAnother(PortLockFilePath(path_))) {
      lastError_ = *stale;
      return OpenError::Other;
    }
    lastError_ = path_ + " is held by another process";
    return OpenError::PortInUse;
  }
  const int e = errno;
  if (e == ENOENT || e == ENOTDIR) {
    lastError_ = std::strerror(e);
    return OpenError::NoSuchPort;
  }
  lastError_ = std::strerror(e);
  if (e == EACCES) groupToJoin_ = GroupToJoin(path_);
  return OpenError::Other;
}

void QSerialPortDevice::close() {
  losing_ = false;
  closePort();
}

// A port the device's loss already closed: nothing to do, and no error.
void QSerialPortDevice::closePort() {
  if (!port_.isOpen()) return;
  const PortClosing closing(recordMark_);
  port_.close();
  recordMark_ = -1;
}

bool QSerialPortDevice::isOpen() const {
  return port_.isOpen() && !losing_;
}

void QSerialPortDevice::setBaudRate(int baud) {
  // A closed port takes its rate when it is opened.
  if (port_.isOpen()) port_.setBaudRate(baud);
}

void QSerialPortDevice::write(const Bytes& bytes) {
  if (!isOpen() || bytes.empty()) return;
  port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::size_t QSerialPortDevice::bytesAvailable() const {
  return isOpen() ? static_cast<std::size_t>(port_.bytesAvailable()) : 0;
}

std::uint8_t QSerialPortDevice::readByte() {
  char c = 0;
  if (!isOpen() || !port_.getChar(&c)) return 0;
  return static_cast<std::uint8_t>(c);
}

void QSerialPortDevice::portError(QSerialPort::SerialPortError error) {
  if (error == QSerialPort::NoError || losing_ || !port_.isOpen()) return;
  if (error == QSerialPort::ResourceError) {
    lose(lossCause(static_cast<int>(port_.handle()), path_, port_.errorString().toStdString()));
    return;
  }
  // A pseudo-terminal whose master went away keeps the port open and gives
  // read errors as fast as the loop turns; so does a pulled adapter whose
  // node is gone.
  if (error == QSerialPort::ReadError) {
    ++readErrorRun_;
    if (!pathExists(path_) || readErrorRun_ >= kReadErrorRunOfLoss)
      lose(lossCause(static_cast<int>(port_.handle()), path_, port_.errorString().toStdString()));
  }
  // Everything else is a line error, which the program ignores.
}

void QSerialPortDevice::lose(const std::string& reason) {
  losing_ = true;
  lastError_ = reason;
  diag_ << "km52t: " << path_ << ": the device went away (" << reason << ")\n";
  // Closed from the event loop, not from inside QSerialPort's own handler.
  QMetaObject::invokeMethod(
      &port_, [this] { finishLoss(); }, Qt::QueuedConnection);
}

void QSerialPortDevice::finishLoss() {
  if (!losing_) return;  // closed or reopened meanwhile
  closePort();
  port_.clearError();
  losing_ = false;
  if (onLost) onLost();
}

}  // namespace km52t
