// The port set-up window and frame reception on real pseudo-terminals: the
// program's own QSerialPort line, Qt timers and real time.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "support/frame_end_hook.h"
#include "support/planted_folder.h"
#include "support/planted_lock.h"
#include "support/port_holder.h"
#include "support/pty.h"
#include "support/unprivileged.h"
#include "toolkit/qt_clock.h"
#include "toolkit/scripted_dialogs.h"
#include "toolkit/timer.h"

namespace km52t {
namespace {

using test::Pty;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Steady = std::chrono::steady_clock;

constexpr int kDeadlineMs = 3000;

const Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};
constexpr const char* kAnswerHex = "RX: 01 03 02 65 12 13 19 ";

double msBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bool pathExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// What the program's state was right after a frame end.
struct FrameEnd {
  Steady::time_point at;
  int rxReady;
  std::int32_t rxCount;
  Bytes head;  // RxBuf(0 .. kAnswer.size() - 1)
};

// Byte by byte, a pause between bytes, as a slow module sends.
struct PacedWrite {
  Steady::time_point first, last;
  double longestPauseMs = 0;
  bool written = true;
};

PacedWrite writePaced(Pty& pty, const Bytes& bytes, int pauseMs) {
  PacedWrite w;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) QTest::qWait(pauseMs);
    const Steady::time_point before = Steady::now();
    w.written = w.written && pty.write(std::span(&bytes[i], 1));
    if (i == 0) w.first = before;
    if (i > 0) w.longestPauseMs = std::max(w.longestPauseMs, msBetween(w.last, before));
    w.last = Steady::now();
  }
  return w;
}

// An open descriptor of a pseudo-terminal's slave, as any other process may hold.
class SlaveKeeper {
 public:
  explicit SlaveKeeper(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~SlaveKeeper() {
    if (fd_ >= 0) ::close(fd_);
  }
  SlaveKeeper(const SlaveKeeper&) = delete;
  SlaveKeeper& operator=(const SlaveKeeper&) = delete;
  bool open() const { return fd_ >= 0; }

 private:
  int fd_;
};

class PortSetupE2E : public ::testing::Test {
 protected:
  PortSetupE2E() : dialogs([](const std::string& why) { ADD_FAILURE() << why; }) {}

  void startProgram(const PortMap& ports) {
    program = std::make_unique<Program>(Settings(), ports, clock, &dialogs,
                                        std::make_unique<QSerialPortDevice>(diag));
    program->registry().setFollowWindowSystem(false);
    // Observed at the moment of the frame end: a window's consumer may take
    // the frame (cRxReady := 0) before a test looks.
    test::AfterFrameEnd(form(), [this] {
      const ProgramState& s = program->state();
      ends.push_back({Steady::now(), s.cRxReady, s.RxCount,
                      Bytes(s.RxBuf.begin(), s.RxBuf.begin() + kAnswer.size())});
    });
    program->start();
  }

  Form1& form() { return program->form1(); }
  ProgramState& state() { return program->state(); }

  // The user's OK on Form1, shown again first when OK had hidden it.
  void ok(const char* port, const char* rate) {
    if (!form().isVisible()) program->registry().showForm(form());
    form().Combo1->setText(port);
    form().Combo2->setText(rate);
    form().Combo3->setText("T6512K");
    QTest::mouseClick(form().Command2, Qt::LeftButton);
  }

  // The RX lines in the log of the T6512K detection window, where OK leads.
  QStringList rxLines() const {
    QStringList lines = program->form2().Text3->Text().split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString& l) { return !l.startsWith(QStringLiteral("RX: ")); });
    return lines;
  }

  bool waitForFrameEnd(std::size_t count) {
    return QTest::qWaitFor([&] { return ends.size() >= count; }, kDeadlineMs);
  }

  // Every box shown, a line each, as the user saw it.
  std::string boxesSeen() const {
    std::string seen;
    for (const ShownBox& box : dialogs.shown())
      seen += box.title.toStdString() + (box.icon == MsgIcon::Exclamation ? " !" : " -") +
              (box.buttons == MsgButtons::Ok ? " OK: " : " OK Cancel: ") + box.text.toStdString() +
              "\n";
    return seen;
  }

  // OK on COM1 at 4800 baud as a user who may not open what the test closed
  // to others; what it leaves behind, as the user sees it.
  test::UnprivilegedRun okUnprivileged() {
    return test::RunUnprivileged([&] {
      dialogs.answer(MsgResult::Ok);
      form().Combo1->setText("COM1");
      form().Combo2->setText("4800B");
      form().Combo3->setText("T6512K");
      form().Command2->click();
      return boxesSeen() + (form().isVisible() ? "Form1 shown, " : "Form1 hidden, ") +
             form().Combo1->Text().toStdString() + " " + form().Combo2->Text().toStdString() + " " +
             form().Combo3->Text().toStdString() +
             (form().MSComm1.PortOpen() ? ", port open" : ", port closed") + ", cPortOpen " +
             std::to_string(state().cPortOpen) +
             (program->form2().isVisible() ? ", Form2 shown" : ", Form2 hidden") + "\n" +
             diag.str();
    });
  }

  void expectOnlyBox(const char* text) {
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const ShownBox& box = dialogs.shown()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, "系统信息");
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
  }

  QtClock clock;
  ScriptedDialogs dialogs;
  std::ostringstream diag;
  std::vector<FrameEnd> ends;
  Pty line;   // COM1
  Pty spare;  // COM2, where a test needs a second line
  // Last, so that it lets go of the lines before their masters close.
  std::unique_ptr<Program> program;
};

TEST_F(PortSetupE2E, OkOpensTheLineAtEachRateAndAPacedAnswerEndsAsOneFrame) {
  PortMap ports;
  ports.set(1, line.slavePath());
  startProgram(ports);

  struct Rate {
    const char* text;
    int baud;
    int gapMs;
  };
  const Rate rates[] = {
      {"1200B", 1200, 400}, {"2400B", 2400, 200},  {"4800B", 4800, 100},
      {"9600B", 9600, 50},  {"19200B", 19200, 25},
  };
  for (const Rate& r : rates) {
    SCOPED_TRACE(r.text);
    ok("COM1", r.text);
    ASSERT_TRUE(form().MSComm1.PortOpen());
    EXPECT_EQ(line.slaveBaud(), r.baud);
    EXPECT_EQ(form().Timer1.Interval(), r.gapMs);
    EXPECT_FALSE(form().Timer1.Enabled());
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(program->form2().isVisible());
    EXPECT_EQ(state().cWindow, 2);
    EXPECT_EQ(state().cPortOpen, 1);

    // A quarter gap between bytes: the answer spans more than one gap, so it
    // is one frame only when every byte restarts the frame timer.
    const std::size_t before = ends.size();
    const PacedWrite w = writePaced(line, kAnswer, r.gapMs / 4);
    ASSERT_TRUE(w.written);
    ASSERT_LT(w.longestPauseMs, r.gapMs) << "too busy to pace the bytes";
    EXPECT_GT(msBetween(w.first, w.last), r.gapMs);

    ASSERT_TRUE(waitForFrameEnd(before + 1));
    const FrameEnd& end = ends[before];
    EXPECT_EQ(end.rxReady, 1);
    EXPECT_EQ(end.rxCount, 0);
    EXPECT_EQ(end.head, kAnswer);
    // The frame timer, always the full gap after the last byte.
    EXPECT_GE(msBetween(w.last, end.at), r.gapMs - 1);
    EXPECT_FALSE(form().Timer1.Enabled());
    const QStringList lines = rxLines();
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), before + 1);
    EXPECT_THAT(lines.back().toStdString(), StartsWith(kAnswerHex));
    EXPECT_THAT(program->form2().Text3->Text().toStdString(), EndsWith("\r\n"));
  }
  // No frame ended twice, also not while the next rate was set up.
  EXPECT_EQ(ends.size(), std::size(rates));
  EXPECT_EQ(static_cast<std::size_t>(rxLines().size()), std::size(rates));
  EXPECT_TRUE(diag.str().empty()) << diag.str();
}

TEST_F(PortSetupE2E, APortThatDoesNotExistShowsInvalidPortNumber) {
  test::PlantedFolder dir("port_setup_e2e_tests-");
  ASSERT_FALSE(dir.path().empty()) << dir.error();
  PortMap ports;
  ports.set(1, dir.path() + "/ttyS0");
  startProgram(ports);

  dialogs.answer(MsgResult::Ok);
  ok("COM1", "4800B");
  expectOnlyBox("无效的串口号，请重新选择串口号");
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(form().Combo1->Text(), "COM1");
  EXPECT_EQ(form().Combo2->Text(), "4800B");
  EXPECT_FALSE(form().MSComm1.PortOpen());
  EXPECT_EQ(state().cPortOpen, 0);
}

TEST_F(PortSetupE2E, APortTheUserMayNotOpenSaysWhyAndWhichGroupToJoin) {
  const std::string group = test::CloseToOthers(line.slavePath());
  ASSERT_FALSE(group.empty());
  PortMap ports;
  ports.set(1, line.slavePath());
  startProgram(ports);

  const test::UnprivilegedRun run = okUnprivileged();
  if (run.outcome == test::UnprivilegedRun::Outcome::CannotDropRoot)
    GTEST_SKIP() << "this system lets no process drop root";
  ASSERT_EQ(run.outcome, test::UnprivilegedRun::Outcome::Ran) << run.text;
  EXPECT_EQ(run.text,
            "系统信息 ! OK: 无法打开串口 " + line.slavePath() + "：" + std::strerror(EACCES) +
                "\r\n请将当前用户加入 " + group +
                " 组后重新登录\n"
                "Form1 shown, COM1 4800B T6512K, port closed, cPortOpen 0, Form2 hidden\n");
}

TEST_F(PortSetupE2E, ALockFileAnEndedProgramOfAnotherUserLeftSaysWhoCanRemoveIt) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a lock file to another owner than the user who opens";
  ASSERT_EQ(::chmod(line.slavePath().c_str(), 0666), 0);
  const pid_t ended = test::EndedPid();
  const test::PlantedLock lock(line.slavePath(), test::LockText(ended, "km52t", test::ThisHost()));
  ASSERT_TRUE(lock.planted()) << lock.path();
  PortMap ports;
  ports.set(1, line.slavePath());
  startProgram(ports);

  const test::UnprivilegedRun run = okUnprivileged();
  if (run.outcome == test::UnprivilegedRun::Outcome::CannotDropRoot)
    GTEST_SKIP() << "this system lets no process drop root";
  ASSERT_EQ(run.outcome, test::UnprivilegedRun::Outcome::Ran) << run.text;
  EXPECT_EQ(run.text,
            "系统信息 ! OK: 无法打开串口 " + line.slavePath() + "：its lock file " + lock.path() +
                " was left by process " + std::to_string(ended) +
                ", which has ended; its owner root or an administrator can remove it\n"
                "Form1 shown, COM1 4800B T6512K, port closed, cPortOpen 0, Form2 hidden\n");
}

TEST_F(PortSetupE2E, APortAnotherProcessHoldsShowsInUseAndOpensOnceFreed) {
  test::PortHolder holder(line.slavePath());
  ASSERT_EQ(holder.said(), "held");

  PortMap ports;
  ports.set(1, line.slavePath());
  startProgram(ports);
  dialogs.answer(MsgResult::Ok);
  ok("COM1", "2400B");
  expectOnlyBox("串口已经打开，请重新选择串口号");
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(form().Combo2->Text(), "2400B");
  EXPECT_FALSE(form().MSComm1.PortOpen());
  EXPECT_EQ(state().cPortOpen, 0);

  ASSERT_TRUE(holder.letGo());
  QTest::mouseClick(form().Command2, Qt::LeftButton);
  EXPECT_TRUE(form().MSComm1.PortOpen());
  EXPECT_EQ(line.slaveBaud(), 2400);
  EXPECT_FALSE(form().isVisible());
  EXPECT_EQ(state().cPortOpen, 1);
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(PortSetupE2E, AHungUpLineLeavesTheProgramRunningAndAnotherPortOpens) {
  const std::string lostPath = line.slavePath();
  // Keeps the line's number taken once the master is gone, so that no other
  // process's new pseudo-terminal brings the path back during the test.
  const SlaveKeeper keep(lostPath);
  ASSERT_TRUE(keep.open());
  PortMap ports;
  ports.set(1, lostPath);
  ports.set(2, spare.slavePath());
  startProgram(ports);

  ok("COM1", "9600B");
  ASSERT_TRUE(form().MSComm1.PortOpen());
  dialogs.answer(MsgResult::Ok);
  line.closeMaster();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form().MSComm1.PortOpen(); }, kDeadlineMs));
  EXPECT_THAT(diag.str(), HasSubstr(lostPath));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 1; }, kDeadlineMs));
  EXPECT_EQ(dialogs.shown()[0].text, "串口已断开，请检查连接后重新设置串口！");
  EXPECT_EQ(dialogs.shown()[0].title, "KM52T");
  EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::None);
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::Ok);

  int ticks = 0;
  Timer ticker(clock, 10, true);
  ticker.onTick = [&] { ++ticks; };
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }, kDeadlineMs));
  ticker.setEnabled(false);

  ASSERT_FALSE(pathExists(lostPath));
  dialogs.answer(MsgResult::Ok);
  ok("COM1", "9600B");
  ASSERT_EQ(dialogs.shown().size(), 2u) << "one box for the loss, however long it lasts";
  EXPECT_EQ(dialogs.shown()[1].text, "无效的串口号，请重新选择串口号");
  EXPECT_TRUE(form().isVisible());

  ok("COM2", "19200B");
  ASSERT_TRUE(form().MSComm1.PortOpen());
  EXPECT_EQ(spare.slaveBaud(), 19200);
  EXPECT_EQ(state().cWindow, 2);
  ASSERT_TRUE(spare.write(kAnswer));
  ASSERT_TRUE(waitForFrameEnd(1));
  EXPECT_EQ(ends[0].head, kAnswer);
  const QStringList lines = rxLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_THAT(lines[0].toStdString(), StartsWith(kAnswerHex));
}

}  // namespace
}  // namespace km52t
