// How the ending signals are caught, in this process: the handler runs as
// the signal is raised, and the event loop then ends the program.

#include <gmock/gmock.h>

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

// One case: what the handler notes stays noted for the life of the process.
TEST(EndingSignals, TheFirstSignalEndsTheProgramOnceAndLeavesTheNextOnesToTheirDefault) {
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

  errno = EDOM;
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(errno, EDOM) << "the handler must leave errno as it found it";
  EXPECT_EQ(EndingSignals::received(), SIGINT);
  EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(ends, 0) << "the program ends from the event loop, not from the handler";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(ends, 1);

  ::sigaction(SIGHUP, &dfl, nullptr);
}

}  // namespace
}  // namespace km52t
