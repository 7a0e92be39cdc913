#pragma once
// The program's one serial port control, with the operations the windows use.
// CommPort n names a device through the port map (COM1..COM8).

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "link/bytes.h"
#include "link/serial/port_map.h"
#include "link/serial/serial_device.h"

namespace km52t {

// Error numbers of opening the port.
enum CommErrorNumber : int {
  kCommOk = 0,
  kCommNoSuchPort = 8002,
  kCommPortInUse = 8005,
  kCommOther = -1,
};

class MSComm : public QObject {
  Q_OBJECT
 public:
  MSComm(std::unique_ptr<SerialDevice> device, const PortMap& ports, QObject* parent = nullptr);
  ~MSComm() override;

  int CommPort() const { return commPort_; }
  void setCommPort(int n) { commPort_ = n; }
  // The text last written, unchanged ("9600,n,8,1").
  const std::string& Settings() const { return settings_; }
  void setSettings(const std::string& s);
  int RThreshold() const { return rThreshold_; }
  void setRThreshold(int n) { rThreshold_ = n; }
  int InputLen() const { return inputLen_; }
  void setInputLen(int n) { inputLen_ = n; }
  int InputMode() const { return inputMode_; }
  void setInputMode(int n) { inputMode_ = n; }

  bool PortOpen() const;
  // Opening gives kCommOk, kCommNoSuchPort, kCommPortInUse or kCommOther;
  // closing always gives kCommOk.
  int setPortOpen(bool open);
  // Why the last opening failed, for the user to read.
  struct OpenFailure {
    std::string device;  // the path the port number names
    std::string reason;  // the system's words
    std::string group;   // when the permission was refused: the group to join
  };
  const OpenFailure& openFailure() const { return openFailure_; }

  int InBufferCount() const;
  // Removes and gives the oldest InputLen waiting bytes (one, as the program
  // sets it); InputLen 0 takes every waiting byte.
  Bytes Input();
  // Writes the whole request at once; a closed port takes nothing.
  void Output(const Bytes& bytes);
  // True from the moment the device went away under the open port until the
  // port is opened again.
  bool LineLost() const { return lineLost_; }
  // 2 after a receive event.
  int CommEvent() const { return commEvent_; }

  SerialDevice& device() { return *device_; }

 signals:
  // The receive event: raised when bytes arrive and at least RThreshold
  // bytes wait; RThreshold 0 raises none.
  void OnComm();
  // The device went away under the open port; raised once per loss.
  void Lost();

 private:
  void bytesArrived();

  std::unique_ptr<SerialDevice> device_;
  const PortMap& ports_;
  int commPort_ = 1;
  std::string settings_ = "9600,n,8,1";
  int baud_ = 9600;  // from the last Settings text that named a rate
  int rThreshold_ = 0;
  int inputLen_ = 0;
  int inputMode_ = 0;
  int commEvent_ = 0;
  bool lineLost_ = false;
  OpenFailure openFailure_;
};

}  // namespace km52t
