#pragma once
// A real serial port (USB adapter, /dev/ttyS0, pseudo-terminal) through
// QSerialPort: 8 data bits, no parity, 1 stop bit, no flow control.

#include <QSerialPort>
#include <iostream>
#include <string>

#include "link/serial/serial_device.h"

namespace km52t {

class QSerialPortDevice : public SerialDevice {
 public:
  // What the window does not show, why a device went away, goes as one line
  // to diagnostics.
  explicit QSerialPortDevice(std::ostream& diagnostics = std::cerr);
  ~QSerialPortDevice() override;

  OpenError open(const std::string& path, int baud) override;
  void close() override;
  bool isOpen() const override;
  void setBaudRate(int baud) override;
  void write(const Bytes& bytes) override;
  std::size_t bytesAvailable() const override;
  std::uint8_t readByte() override;
  std::string lastErrorText() const override { return lastError_; }
  std::string groupToJoin() const override { return groupToJoin_; }

 private:
  OpenError sortRefusal();
  void closePort();
  void portError(QSerialPort::SerialPortError error);
  void lose(const std::string& reason);
  void finishLoss();

  QSerialPort port_;
  std::ostream& diag_;
  std::string path_;
  std::string lastError_;
  std::string groupToJoin_;
  int recordMark_ = -1;   // the open port's, in the record that handlers let go
  int readErrorRun_ = 0;  // read errors since the last successful read
  bool losing_ = false;   // lost, the close is on its way
};

}  // namespace km52t
