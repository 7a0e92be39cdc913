// The serial control on real pseudo-terminals, in real time.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/serial/mscomm.h"
#include "link/serial/port_lock_path.h"
#include "link/serial/qserialport_device.h"
#include "support/planted_lock.h"
#include "support/port_holder.h"
#include "support/pty.h"
#include "support/unprivileged.h"

namespace km52t {
namespace {

using test::Pty;

constexpr int kDeadlineMs = 3000;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// MSComm1 on a real port, set up as the port set-up window does; the
// receive handler takes every waiting byte as reception does.
struct RealPort {
  explicit RealPort(const std::string& path) {
    ports.set(1, path);
    comm.setCommPort(1);
    comm.setRThreshold(1);
    comm.setInputLen(1);
    comm.setInputMode(1);
    QObject::connect(&comm, &MSComm::OnComm, &comm, [this] {
      ++events;
      while (comm.InBufferCount() != 0) received.push_back(comm.Input().at(0));
    });
  }

  PortMap ports;
  std::ostringstream diag;
  MSComm comm{std::make_unique<QSerialPortDevice>(diag), ports};
  Bytes received;
  int events = 0;
};

// Collects what the program writes, as the far end of the line sees it.
Bytes readFromMaster(Pty& pty, std::size_t n) {
  Bytes got;
  // The caller compares what came; a short read shows there.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        for (std::uint8_t b : pty.read(256, 0)) got.push_back(b);
        return got.size() >= n;
      },
      kDeadlineMs));
  return got;
}

// Bytes a terminal would be tempted to translate or act on.
const Bytes kAwkward = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x7F, 0xFF, 0x4C, 0x57};

TEST(SerialE2E, EveryRateCarriesBytesBothWaysUntouched) {
  const std::pair<const char*, int> rates[] = {
      {"1200,n,8,1", 1200}, {"2400,n,8,1", 2400},   {"4800,n,8,1", 4800},
      {"9600,n,8,1", 9600}, {"19200,n,8,1", 19200},
  };
  for (const auto& [settings, baud] : rates) {
    Pty pty;
    RealPort port(pty.slavePath());
    port.comm.setSettings(settings);
    ASSERT_EQ(port.comm.setPortOpen(true), kCommOk) << settings;
    EXPECT_EQ(pty.slaveBaud(), baud) << settings;

    ASSERT_TRUE(pty.write(kAwkward));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return port.received.size() >= kAwkward.size(); }, kDeadlineMs))
        << settings;
    EXPECT_EQ(port.received, kAwkward) << settings;
    EXPECT_GE(port.events, 1);
    EXPECT_EQ(port.comm.CommEvent(), 2);

    port.comm.Output(kAwkward);
    EXPECT_EQ(readFromMaster(pty, kAwkward.size()), kAwkward) << settings;
    EXPECT_TRUE(port.diag.str().empty()) << port.diag.str();
  }
}

TEST(SerialE2E, ASettingsChangeReachesTheOpenPortAtOnce) {
  Pty pty;
  RealPort port(pty.slavePath());
  port.comm.setSettings("9600,n,8,1");
  ASSERT_EQ(port.comm.setPortOpen(true), kCommOk);
  ASSERT_EQ(pty.slaveBaud(), 9600);
  port.comm.setSettings("1200,n,8,1");
  EXPECT_EQ(pty.slaveBaud(), 1200);
  port.comm.setSettings("19200,n,8,1");
  EXPECT_EQ(pty.slaveBaud(), 19200);
  port.comm.Output({0x01, 0x03});
  EXPECT_EQ(readFromMaster(pty, 2), (Bytes{0x01, 0x03}));
}

TEST(SerialE2E, AMissingPathIsNoSuchPort) {
  for (const char* path : {"/dev/km52t-no-such-port", "/dev/km52t-no-such-dir/ttyS0"}) {
    RealPort port(path);
    EXPECT_EQ(port.comm.setPortOpen(true), kCommNoSuchPort) << path;
    EXPECT_FALSE(port.comm.PortOpen());
    port.comm.Output({0x01});  // a closed port takes nothing and does not fail
  }
}

TEST(SerialE2E, APortAnotherProcessHoldsIsInUseUntilItLetsGo) {
  Pty pty;
  RealPort port(pty.slavePath());
  {
    test::PortHolder holder(pty.slavePath());
    ASSERT_EQ(holder.said(), "held");
    EXPECT_EQ(port.comm.setPortOpen(true), kCommPortInUse);
    EXPECT_FALSE(port.comm.PortOpen());
    EXPECT_TRUE(port.diag.str().empty()) << "in use is the window's message, not a diagnostic";

    ASSERT_TRUE(holder.letGo());
    EXPECT_EQ(port.comm.setPortOpen(true), kCommOk);
    ASSERT_TRUE(pty.write(Bytes{0x42}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.received == Bytes{0x42}; }, kDeadlineMs));
    port.comm.setPortOpen(false);
  }

  // A holder that dies without letting go leaves its lock file and, on a
  // pseudo-terminal, its exclusive mode. A real adapter's last close clears
  // that mode; here a descriptor opened before the holder set it clears it.
  const int keeper = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(keeper, 0) << std::strerror(errno);
  test::PortHolder holder(pty.slavePath());
  ASSERT_EQ(holder.said(), "held");
  EXPECT_EQ(port.comm.setPortOpen(true), kCommPortInUse);
  ASSERT_TRUE(holder.die());
  const std::string lock = PortLockFilePath(pty.slavePath());
  EXPECT_EQ(::access(lock.c_str(), F_OK), 0) << "a killed holder leaves " << lock;
  EXPECT_EQ(::ioctl(keeper, TIOCNXCL), 0) << std::strerror(errno);
  ::close(keeper);
  // The dead holder's lock file is this user's own, and is taken over.
  EXPECT_EQ(port.comm.setPortOpen(true), kCommOk);
  ASSERT_TRUE(pty.write(Bytes{0x43}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return port.received == Bytes{0x42, 0x43}; }, kDeadlineMs));
  port.comm.setPortOpen(false);
  EXPECT_NE(::access(lock.c_str(), F_OK), 0) << lock;
}

TEST(SerialE2E, QSerialPortKeepsItsLockFileWhereTheProgramLooksForIt) {
  Pty pty;
  RealPort port(pty.slavePath());
  const std::string lock = PortLockFilePath(pty.slavePath());
  ASSERT_FALSE(lock.empty());
  ASSERT_EQ(port.comm.setPortOpen(true), kCommOk);
  EXPECT_EQ(::access(lock.c_str(), F_OK), 0) << lock;
  port.comm.setPortOpen(false);
  EXPECT_NE(::access(lock.c_str(), F_OK), 0) << lock;
}

// A lock file of another user that an ended program left says who can
// remove it; every other lock file that keeps the port is "in use".
TEST(SerialE2E, ALockFileOfAnotherUserIsToldAsLeftOnlyWhenItsProcessHasEnded) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a lock file to another owner than the user who opens";
  const pid_t ended = test::EndedPid();
  ASSERT_GT(ended, 0);
  const std::string host = test::ThisHost();
  struct Case {
    const char* what;
    std::string text;
    mode_t mode;
    OpenError error;
  };
  const Case cases[] = {
      {"an ended process of this host", test::LockText(ended, "km52t", host), 0644,
       OpenError::Other},
      {"a process that runs", test::LockText(::getpid(), "serial_e2e_tests", host), 0644,
       OpenError::PortInUse},
      {"another host's process", test::LockText(ended, "km52t", host + "-elsewhere"), 0644,
       OpenError::PortInUse},
      {"a file that is no lock file", "km52t was here\n", 0644, OpenError::PortInUse},
      {"a file that cannot be read", test::LockText(ended, "km52t", host), 0600,
       OpenError::PortInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    const test::PlantedLock lock(pty.slavePath(), c.text, c.mode);
    ASSERT_TRUE(lock.planted()) << lock.path();
    const test::UnprivilegedRun run = test::RunUnprivileged([&] {
      std::ostringstream diag;
      QSerialPortDevice device(diag);
      const OpenError error = device.open(pty.slavePath(), 9600);
      return std::to_string(static_cast<int>(error)) + "\n" + device.lastErrorText() + "\n" +
             device.groupToJoin() + diag.str();
    });
    if (run.outcome == test::UnprivilegedRun::Outcome::CannotDropRoot)
      GTEST_SKIP() << "this system lets no process drop root";
    ASSERT_EQ(run.outcome, test::UnprivilegedRun::Outcome::Ran) << run.text;
    const std::string reason = c.error == OpenError::Other
                                   ? "its lock file " + lock.path() + " was left by process " +
                                         std::to_string(ended) +
                                         ", which has ended; its owner root or an administrator "
                                         "can remove it"
                                   : pty.slavePath() + " is held by another process";
    EXPECT_EQ(run.text, std::to_string(static_cast<int>(c.error)) + "\n" + reason + "\n");
  }
}

TEST(SerialE2E, ARefusedPermissionIsNotInUseAndGivesTheReasonAndTheGroupToJoin) {
  Pty pty;
  const std::string group = test::CloseToOthers(pty.slavePath());
  ASSERT_FALSE(group.empty());
  const test::UnprivilegedRun run = test::RunUnprivileged([&] {
    std::ostringstream diag;
    QSerialPortDevice device(diag);
    const OpenError error = device.open(pty.slavePath(), 9600);
    return std::to_string(static_cast<int>(error)) + "\n" + device.lastErrorText() + "\n" +
           device.groupToJoin() + "\n" + diag.str();
  });
  if (run.outcome == test::UnprivilegedRun::Outcome::CannotDropRoot)
    GTEST_SKIP() << "this system lets no process drop root";
  ASSERT_EQ(run.outcome, test::UnprivilegedRun::Outcome::Ran) << run.text;
  // The window tells it; nothing goes to diagnostics.
  EXPECT_EQ(run.text, std::to_string(static_cast<int>(OpenError::Other)) + "\n" +
                          std::strerror(EACCES) + "\n" + group + "\n");
}

// Counts socket activity: a port that spins on a dead line shows up here.
class SocketActivity : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::SockAct) ++count;
    return QObject::eventFilter(o, e);
  }
};

TEST(SerialE2E, AHungUpLineClosesThePortOnceAndLeavesTheProgramIdle) {
  auto pty = std::make_unique<Pty>();
  const std::string lostPath = pty->slavePath();
  RealPort port(lostPath);
  ASSERT_EQ(port.comm.setPortOpen(true), kCommOk);
  int lost = 0;
  port.comm.device().onLost = [&] {
    ++lost;
    EXPECT_FALSE(port.comm.PortOpen());
  };
  ASSERT_TRUE(pty->write(Bytes{0x01}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return port.received.size() == 1; }, kDeadlineMs));

  SocketActivity activity;
  QCoreApplication::instance()->installEventFilter(&activity);
  pty->closeMaster();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost == 1; }, kDeadlineMs));
  EXPECT_FALSE(port.comm.PortOpen());

  // Over the next 300 ms the loop keeps turning and the dead line stays quiet.
  activity.count = 0;
  const int eventsBefore = port.events;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
  ticker.start(10);
  QTest::qWait(300);
  ticker.stop();
  QCoreApplication::instance()->removeEventFilter(&activity);
  EXPECT_LT(activity.count, 10);
  EXPECT_EQ(port.events, eventsBefore);
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(lost, 1);

  port.comm.Output({0x01, 0x03});
  QCoreApplication::processEvents();
  EXPECT_FALSE(port.comm.PortOpen());
  const auto diag = linesOf(port.diag.str());
  ASSERT_EQ(diag.size(), 1u) << port.diag.str();
  EXPECT_THAT(diag[0], ::testing::HasSubstr(lostPath));
  // The cause the line gives, not an errno an earlier call left behind.
  EXPECT_THAT(diag[0], ::testing::HasSubstr("the line was hung up"));

  // A new line: the same control opens it and carries bytes again.
  pty.reset();
  Pty fresh;
  port.ports.set(1, fresh.slavePath());
  ASSERT_EQ(port.comm.setPortOpen(true), kCommOk);
  ASSERT_TRUE(fresh.write(Bytes{0x55}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return port.received.size() == 2; }, kDeadlineMs));
  EXPECT_EQ(port.received.back(), 0x55);
  port.comm.Output({0x66});
  EXPECT_EQ(readFromMaster(fresh, 1), Bytes{0x66});
}

}  // namespace
}  // namespace km52t
