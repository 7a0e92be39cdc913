#pragma once
// Another program that holds a serial port (serial_probe, built with the
// serial end-to-end tests; the target defines SERIAL_PROBE as its path).
//
// It can let the port go as a program does when it closes it, or die
// holding it, which leaves its lock file behind. A pseudo-terminal's slave
// keeps the exclusive mode of a holder that died for as long as its master is
// open, and only root gets past it; a real adapter's last close clears it.

#include <QProcess>
#include <QString>
#include <string>

#ifndef SERIAL_PROBE
#error "SERIAL_PROBE must name the serial_probe program"
#endif

namespace km52t::test {

class PortHolder {
 public:
  static constexpr int kDeadlineMs = 3000;

  // Starts holding; said() tells whether it got the port.
  explicit PortHolder(const std::string& path) {
    process_.start(QStringLiteral(SERIAL_PROBE), {"hold", QString::fromStdString(path)});
    if (process_.waitForStarted(kDeadlineMs) && process_.waitForReadyRead(kDeadlineMs))
      said_ = process_.readAll().trimmed().toStdString();
  }
  // Lets the port go, so that no lock file outlives the test.
  ~PortHolder() {
    if (process_.state() != QProcess::NotRunning && !letGo()) {
      process_.kill();
      process_.waitForFinished(kDeadlineMs);
    }
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  // "held", or why it could not hold the port.
  const std::string& said() const { return said_; }

  // Closes the port and ends normally; false when it did not.
  bool letGo() {
    process_.closeWriteChannel();
    return process_.waitForFinished(kDeadlineMs) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }

  // Dies holding the port; false when it did not end.
  bool die() {
    process_.kill();
    return process_.waitForFinished(kDeadlineMs);
  }

 private:
  QProcess process_;
  std::string said_;
};

}  // namespace km52t::test
