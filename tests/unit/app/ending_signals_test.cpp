// How the ending signals are caught, in this process: the handler runs as
// the signal is raised, and the event loop then ends the program.

#include <gmock/gmock.h>

#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <csignal>

#include "app/ending_signals.h"

namespace km52t {
namespace {

using Handler = void (*)(int);

Handler handlerOf(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// One case: what the handler notes stays noted for the life of the process,
// and a second signal would end it. What a second one does is seen from
// outside (ending_e2e_tests).
TEST(EndingSignals, TheFirstSignalEndsTheProgramOnceFromTheEventLoop) {
  // The start as under nohup, whatever this runner was started with (a
  // script's background job starts with SIGINT ignored).
  struct sigaction ignore {
  }, dfl{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, nullptr), 0);
  ASSERT_EQ(::sigaction(SIGINT, &dfl, nullptr), 0);
  ASSERT_EQ(::sigaction(SIGTERM, &dfl, nullptr), 0);

  EndingSignals ending;
  int ends = 0;
  ending.setEnd([&] { ++ends; });
  EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
  EXPECT_NE(handlerOf(SIGTERM), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGINT), handlerOf(SIGTERM));
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN) << "as under nohup: a hang-up is not for this program";
  EXPECT_EQ(EndingSignals::received(), 0);

  // A full wake-up socket makes the handler's write fail and set errno,
  // which the code the signal interrupted must not see.
  const int wake = EndingSignals::wakeSocket();
  ASSERT_GE(wake, 0);
  const char fill[4096] = {};
  while (::write(wake, fill, sizeof fill) > 0) {
  }
  while (::write(wake, fill, 1) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);

  errno = EDOM;
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(errno, EDOM) << "the handler must leave errno as it found it";
  EXPECT_EQ(EndingSignals::received(), SIGINT);
  const Handler caught = handlerOf(SIGINT);
  EXPECT_NE(caught, SIG_DFL) << "a second signal must still let the port go";
  EXPECT_EQ(handlerOf(SIGTERM), caught);
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(ends, 0) << "the program ends from the event loop, not from the handler";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(ends, 1);

  for (int sig : {SIGHUP, SIGINT, SIGTERM}) ::sigaction(sig, &dfl, nullptr);
}

}  // namespace
}  // namespace km52t
