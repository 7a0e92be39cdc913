#pragma once
// A serial line for tests, on the manual clock. What the program writes goes
// out one byte per 10 bit times at the port's baud rate and reaches the far
// end; what the far end sends arrives at the program the same way. Nothing is
// real-time and nothing sleeps.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/serial/serial_device.h"
#include "toolkit/clock.h"

namespace km52t {

class SimulatedLine : public SerialDevice {
 public:
  explicit SimulatedLine(Clock& clock);
  ~SimulatedLine() override;

  // SerialDevice, the program's end.
  OpenError open(const std::string& path, int baud) override;
  void close() override;
  bool isOpen() const override { return open_; }
  void setBaudRate(int baud) override { baud_ = baud; }
  void write(const Bytes& bytes) override;
  std::size_t bytesAvailable() const override { return rx_.size(); }
  std::uint8_t readByte() override;
  std::string lastErrorText() const override { return lastError_; }
  std::string groupToJoin() const override { return groupToJoin_; }

  // Microseconds one byte takes on the line at a baud rate (10 bit times),
  // and n bytes back to back; both rounded to the nearest microsecond.
  static std::int64_t byteTimeUs(int baud);
  static std::int64_t bytesTimeUs(std::int64_t n, int baud);

  // Test set-up: which paths exist and which are held by another process
  // (a held path counts as existing).
  void addPath(const std::string& path) { paths_.insert(path); }
  void holdPath(const std::string& path) { held_.insert(path); }
  // Opening path fails with the system's words; with a group to join, as
  // when the permission is refused (a failing path counts as existing).
  void failPath(const std::string& path, const std::string& reason,
                const std::string& groupToJoin = {}) {
    failing_[path] = {reason, groupToJoin};
  }

  int baudRate() const { return baud_; }
  const std::string& openPath() const { return path_; }

  // Far end. A byte the program wrote reaches the far end when its last bit
  // has left, with the program's baud rate at that moment.
  std::function<void(std::uint8_t byte, int baud)> onFarEndByte;
  // Sends bytes from the far end, back to back at the given baud rate, the
  // first starting after startDelayUs; they join what is already queued.
  // Each byte reaches the program one byte time after it started, raising
  // onReadyRead; bytes that arrive while the port is closed are lost.
  void farEndSend(const Bytes& bytes, int baud, std::int64_t startDelayUs = 0);
  // Everything the program has written to the open port, in order, with the
  // time of each write call.
  struct Write {
    std::int64_t atUs;
    Bytes bytes;
  };
  const std::vector<Write>& written() const { return written_; }
  void clearWritten() { written_.clear(); }
  // The device vanishes (a USB adapter pulled): closes, forgets the path (so
  // opening it gives NoSuchPort until addPath) and raises onLost.
  void vanish();

 private:
  // One direction of the line. Byte times are counted from a common start
  // while the transmitter stays busy at one rate, so rounding never adds up.
  struct Byte {
    std::int64_t atUs;
    std::uint8_t value;
  };
  struct Direction {
    std::int64_t startUs = 0;  // start of the current back-to-back run
    std::int64_t count = 0;    // bytes of that run so far
    int baud = 0;
    std::int64_t freeAtUs = 0;  // when the transmitter is free again
    std::deque<Byte> queue;
    Clock::Handle pending = 0;
  };

  void send(Direction& d, const Bytes& bytes, int baud, std::int64_t earliestUs);
  void arm(Direction& d);
  void deliverDue(Direction& d);
  void stopProgramSide();

  Clock& clock_;
  bool open_ = false;
  int baud_ = 9600;
  std::string path_;
  std::string lastError_;
  std::string groupToJoin_;
  std::set<std::string> paths_;
  std::set<std::string> held_;
  struct Failure {
    std::string reason;
    std::string groupToJoin;
  };
  std::map<std::string, Failure> failing_;
  std::deque<std::uint8_t> rx_;
  std::vector<Write> written_;
  Direction toFar_;      // what the program writes
  Direction toProgram_;  // what the far end sends
};

}  // namespace km52t
