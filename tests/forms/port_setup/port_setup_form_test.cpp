/*
 * Drives the port set-up window, Form1, through a whole Program built on a simulated serial line
 * with scripted dialogs. The fixture gives the line some paths that open, one that is held, one
 * that is absent and two that fail with system messages, and it maps COM3 to a USB path. Each test
 * sets the three combo boxes with choose(), then clicks Command2 or Command1 or closes the window.
 * It then checks the MSComm settings, the frame timer's interval, the opened path, the shared
 * state and the message boxes shown; quits counts the quit callback.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/program.h"
#include "link/serial/simulated_line.h"
#include "toolkit/scripted_dialogs.h"

namespace km52t {
namespace {

class PortSetupTest : public ::testing::Test {
 protected:
  // ScriptedDialogs reports its complaints through this callback, which turns each complaint into
  // a test failure.
  PortSetupTest() : dialogs([](const std::string& why) { ADD_FAILURE() << why; }) {
    auto device = std::make_unique<SimulatedLine>(clock);
    // line keeps a raw pointer that is taken before the device is moved into Program.
    line = device.get();
    PortMap ports;
    ports.set(3, "/dev/ttyUSB0");
    // Ports that are not mapped open /dev/ttyS(n-1): COM1 opens ttyS0, COM2 hits the held ttyS1,
    // COM4 the permission error on ttyS3, COM5 the absent ttyS4, and COM6 the ioctl error on
    // ttyS5.
    line->addPath("/dev/ttyS0");
    line->addPath("/dev/ttyUSB0");
    line->holdPath("/dev/ttyS1");
    line->failPath("/dev/ttyS3", "Permission denied", "dialout");
    line->failPath("/dev/ttyS5", "Inappropriate ioctl for device");
    program = std::make_unique<Program>(Settings(), ports, clock, &dialogs, std::move(device),
                                        [this] { ++quits; });
    program->registry().setFollowWindowSystem(false);
    program->start();
  }

  Form1& form() { return program->form1(); }

  void choose(const char* port, const char* rate, const char* model) {
    form().Combo1->setText(port);
    form().Combo2->setText(rate);
    form().Combo3->setText(model);
  }

  ManualClock clock;
  ScriptedDialogs dialogs;
  SimulatedLine* line = nullptr;
  std::unique_ptr<Program> program;
  int quits = 0;
};

TEST_F(PortSetupTest, StartsWithTheDefaultChoices) {
  EXPECT_EQ(program->state().cWindow, 1);
  EXPECT_EQ(form().Combo1->Text(), "COM1");
  EXPECT_EQ(form().Combo2->Text(), "9600B");
  EXPECT_EQ(form().Combo3->Text(), "T6512K");
  EXPECT_EQ(form().windowTitle(), "串口设置");
  EXPECT_EQ(form().Timer1.Interval(), 0);
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(form().Combo2->ListCount(), 5);
}

TEST_F(PortSetupTest, OkOpensThePortWithTheRatesSettingsAndGap) {
  // In every row the gap times the rate is 480000 (for example 9600 × 50 and 1200 × 400), so the
  // gap doubles as the rate halves.
  const std::pair<const char*, std::pair<const char*, int>> rates[] = {
      {"1200B", {"1200,n,8,1", 400}},  {"2400B", {"2400,n,8,1", 200}},
      {"4800B", {"4800,n,8,1", 100}},  {"9600B", {"9600,n,8,1", 50}},
      {"19200B", {"19200,n,8,1", 25}},
  };
  for (const auto& [rate, expected] : rates) {
    // OK hides the window, so each round shows and activates it again before choosing.
    program->registry().showForm(form());
    form().activate();
    choose("COM1", rate, "T6512K");
    QTest::mouseClick(form().Command2, Qt::LeftButton);
    EXPECT_EQ(form().MSComm1.Settings(), expected.first) << rate;
    EXPECT_EQ(form().Timer1.Interval(), expected.second) << rate;
    EXPECT_FALSE(form().Timer1.Enabled());
    EXPECT_TRUE(form().MSComm1.PortOpen());
    // std::stoi reads only the leading digits, for example 1200 from "1200,n,8,1".
    EXPECT_EQ(line->baudRate(), std::stoi(expected.first)) << rate;
    EXPECT_EQ(line->openPath(), "/dev/ttyS0");
    EXPECT_EQ(program->state().cPortOpen, 1);
    EXPECT_FALSE(form().isVisible());
    // T6512K leads to the single-phase detection window, state 2; T6534K leads to state 3, as the
    // next test shows.
    EXPECT_EQ(program->state().cWindow, 2);
    EXPECT_TRUE(program->form2().isVisible());
    EXPECT_EQ(form().MSComm1.RThreshold(), 1);
    EXPECT_EQ(form().MSComm1.InputLen(), 1);
    EXPECT_EQ(form().MSComm1.InputMode(), 1);
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortSetupTest, PortNumberMapsThroughThePortMap) {
  choose("COM3", "9600B", "T6534K");
  form().Command2->click();
  EXPECT_EQ(form().MSComm1.CommPort(), 3);
  EXPECT_EQ(line->openPath(), "/dev/ttyUSB0");
  EXPECT_EQ(program->state().cWindow, 3);
  EXPECT_TRUE(program->form3().isVisible());
  EXPECT_FALSE(program->form2().isVisible());
}

TEST_F(PortSetupTest, OpeningErrorsShowTheirMessageAndKeepTheChoice) {
  struct Case {
    const char* port;
    const char* message;
  };
  const Case cases[] = {
      {"COM2", "串口已经打开，请重新选择串口号"},
      {"COM5", "无效的串口号，请重新选择串口号"},
      {"COM4",
       "无法打开串口 /dev/ttyS3：Permission denied\r\n"
       "请将当前用户加入 dialout 组后重新登录"},
      {"COM6", "无法打开串口 /dev/ttyS5：Inappropriate ioctl for device"},
  };
  std::size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    choose(c.port, "2400B", "T6534K");
    dialogs.answer(MsgResult::Ok);
    // Each click must add exactly one box, which the running count checks.
    form().Command2->click();
    ASSERT_EQ(dialogs.shown().size(), ++boxes);
    const ShownBox& box = dialogs.shown().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.title, "系统信息");
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().Combo1->Text(), c.port);
    EXPECT_EQ(form().Combo2->Text(), "2400B");
    EXPECT_EQ(form().Combo3->Text(), "T6534K");
    EXPECT_EQ(program->state().cPortOpen, 0);
    EXPECT_EQ(program->state().cWindow, 1);
    EXPECT_FALSE(program->form2().isVisible());
    EXPECT_FALSE(program->form3().isVisible());
    EXPECT_FALSE(form().MSComm1.PortOpen());
    // The steps before the failure stay done.
    EXPECT_EQ(form().MSComm1.Settings(), "2400,n,8,1");
  }
}

// A second OK while the port is open reopens it at the new rate and shows no error box.
TEST_F(PortSetupTest, OkAgainWhileOpenClosesAndReopens) {
  form().Command2->click();
  ASSERT_TRUE(form().MSComm1.PortOpen());
  program->registry().showForm(form());
  choose("COM1", "19200B", "T6512K");
  form().Command2->click();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(line->baudRate(), 19200);
}

TEST_F(PortSetupTest, CancelEndsTheProgramWithoutAQuestion) {
  // Cancel quits at once, while the close box asks first, as the next test shows.
  form().Command1->click();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortSetupTest, CloseBoxAsksFirst) {
  dialogs.answer(MsgResult::Cancel);
  form().close();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "确认退出");
  EXPECT_EQ(dialogs.shown()[0].title, "确认退出");
  EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Question);
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(quits, 0);

  dialogs.answer(MsgResult::Ok);
  form().close();
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace km52t
