#pragma once
// The whole program on a real line, for the benchmarks: its own clock,
// QSerialPort, and dialogs that collect what they were asked rather than
// show it.

#include <QString>
#include <memory>
#include <sstream>
#include <string>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "toolkit/qt_clock.h"
#include "toolkit/scripted_dialogs.h"

namespace km52t::test {

inline PortMap Com1(const std::string& path) {
  PortMap ports;
  ports.set(1, path);
  return ports;
}

struct RealLineProgram {
  explicit RealLineProgram(const std::string& com1)
      : dialogs([this](const std::string& why) { boxes += why + '\n'; }),
        program(Settings(), Com1(com1), clock, &dialogs,
                std::make_unique<QSerialPortDevice>(diag)) {
    program.registry().setFollowWindowSystem(false);
    program.start();
  }

  // OK on the port set-up window with COM1; true when the port opened.
  bool ok(const QString& rate, const QString& model) {
    Form1& setup = program.form1();
    setup.Combo1->setText(QStringLiteral("COM1"));
    setup.Combo2->setText(rate);
    setup.Combo3->setText(model);
    setup.Command2->click();
    return setup.MSComm1.PortOpen();
  }

  QtClock clock;
  std::string boxes;
  ScriptedDialogs dialogs;
  std::ostringstream diag;
  Program program;
};

}  // namespace km52t::test
