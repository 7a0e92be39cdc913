#pragma once
// The whole program on a real serial line: QSerialPort, Qt timers, real
// time. A test maps COM1 to a device path and goes through the port set-up
// window as the user does.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "support/frame_end_hook.h"
#include "toolkit/qt_clock.h"
#include "toolkit/scripted_dialogs.h"
#include "toolkit/timer.h"

// Failures show the text, not the characters' codes.
inline void PrintTo(const QString& s, std::ostream* os) {
  QString shown = s;
  shown.replace("\r", "\\r").replace("\n", "\\n");
  *os << '"' << shown.toStdString() << '"';
}

namespace km52t {

// A frame as the frame end left it, before any window took it.
struct FrameEnd {
  int rxReady;
  Bytes head;  // RxBuf(0 .. 6)
};

class DetectE2E : public ::testing::Test {
 protected:
  DetectE2E() : dialogs([](const std::string& why) { ADD_FAILURE() << why; }) {}

  // The program goes first, so that the lines it has open outlive it.
  void TearDown() override {
    program.reset();
    EXPECT_TRUE(diag.str().empty()) << diag.str();
  }

  void startProgram(const std::string& com1, Settings settings = Settings()) {
    PortMap ports;
    ports.set(1, com1);
    program = std::make_unique<Program>(std::move(settings), ports, clock, &dialogs,
                                        std::make_unique<QSerialPortDevice>(diag));
    program->registry().setFollowWindowSystem(false);
    test::AfterFrameEnd(form1(), [this] {
      const ProgramState& s = program->state();
      frames.push_back({s.cRxReady, Bytes(s.RxBuf.begin(), s.RxBuf.begin() + 7)});
    });
    program->start();
  }

  // OK on the port set-up window with COM1, the rate and the model chosen.
  void ok(const char* rate, const char* model) {
    form1().Combo1->setText("COM1");
    form1().Combo2->setText(rate);
    form1().Combo3->setText(model);
    QTest::mouseClick(form1().Command2, Qt::LeftButton);
  }

  static bool waitFor(const std::function<bool()>& done, int deadlineMs) {
    return QTest::qWaitFor(done, deadlineMs);
  }

  Form1& form1() { return program->form1(); }
  DetectionForm& form2() { return program->form2(); }
  DetectionForm& form3() { return program->form3(); }
  ProgramState& state() { return program->state(); }

  QtClock clock;
  ScriptedDialogs dialogs;
  std::ostringstream diag;
  std::vector<FrameEnd> frames;
  std::unique_ptr<Program> program;
};

}  // namespace km52t
