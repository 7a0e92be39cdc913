#pragma once
// What the serial control needs of a line: a real port (QSerialPort) or a
// simulated line on the manual clock.

#include <cstdint>
#include <functional>
#include <string>

#include "link/bytes.h"

namespace km52t {

enum class OpenError {
  None,
  NoSuchPort,  // the device path does not exist
  PortInUse,   // another process holds the port
  Other,       // permission refused, not a serial device, bad settings, ...
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  virtual OpenError open(const std::string& path, int baud) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Takes effect at once, on an open port too.
  virtual void setBaudRate(int baud) = 0;
  // Queues every byte in order and returns at once; does nothing when closed.
  virtual void write(const Bytes& bytes) = 0;
  // Bytes received and not yet taken.
  virtual std::size_t bytesAvailable() const = 0;
  // Removes and gives the oldest waiting byte; 0 when none waits.
  virtual std::uint8_t readByte() = 0;
  // The system's words for the last failure: an open refused, a line lost.
  virtual std::string lastErrorText() const = 0;
  // After an open the system refused for want of permission: the group that
  // owns the device, where joining it would let the user open it. Empty after
  // any other outcome, and when no group would help.
  virtual std::string groupToJoin() const = 0;

  // Raised on the UI thread while received bytes wait.
  std::function<void()> onReadyRead;
  // Raised when the device went away under an open port and was closed.
  std::function<void()> onLost;
};

}  // namespace km52t
