// The adapter pulled and plugged in again, cycle after cycle, on a real line
// in real time: after each loss the program is alive, told once, and idle;
// at the end it holds nothing more open than before the first cycle.
// Run by scripts/line-loss-cycles [N]; KM52T_LOSS_CYCLES=N sets the count
// (100 by default).

#include <gtest/gtest.h>
#include <time.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "detect_e2e_fixture.h"
#include "relinked_line.h"

namespace km52t {
namespace {

constexpr int kSettleMs = 50;
// Long enough that the few milliseconds a loaded machine (or its host) adds
// to any wait stay well under the limit.
constexpr int kIdleWindowMs = 250;
constexpr double kIdleCpuLimit = 0.05;
const Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};

// The descriptors open in this process: those on a pseudo-terminal (a
// slave the program has open, or a master), and the others but Qt's wake-up
// eventfds, which come and go with the threads of its pool.
struct Descriptors {
  int terminals = 0;
  int others = 0;
};

Descriptors openDescriptors() {
  Descriptors n;
  const std::filesystem::path dir("/proc/self/fd");
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.rfind("/dev/pts", 0) == 0 || target.rfind("/dev/ptmx", 0) == 0)
      ++n.terminals;
    else if (target != "anon_inode:[eventfd]")
      ++n.others;
  }
  return n;
}

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The share of a core the program used while its event loop ran for ms.
double cpuShareOver(int ms) {
  const double cpu0 = cpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  return (cpuSeconds() - cpu0) / wall;
}

class LineLossCycles : public DetectE2E {};

TEST_F(LineLossCycles, PulledAndPluggedInAgainAndAgain) {
  bool given = false;
  const int cycles = qEnvironmentVariableIntValue("KM52T_LOSS_CYCLES", &given);
  const int count = given ? cycles : 100;
  ASSERT_GE(count, 1);
  test::RelinkedLine adapter;
  startProgram(adapter.path());
  const Descriptors before = openDescriptors();
  double worstShare = 0;
  for (int cycle = 1; cycle <= count; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ok("9600B", "T6512K");
    ASSERT_TRUE(form1().MSComm1.PortOpen());
    ASSERT_EQ(state().cWindow, 2);

    // Alive: a frame is received, ended and logged.
    const std::size_t framesBefore = frames.size();
    ASSERT_TRUE(adapter.pty().write(kAnswer));
    ASSERT_TRUE(waitFor([&] { return frames.size() == framesBefore + 1; }, 2000));
    EXPECT_EQ(frames.back().head, kAnswer);

    dialogs.answer(MsgResult::Ok);
    adapter.pull();
    ASSERT_TRUE(
        waitFor([&] { return dialogs.shown().size() == static_cast<std::size_t>(cycle); }, 2000));
    ASSERT_FALSE(form1().MSComm1.PortOpen());
    // What the loss itself costs (closing, the box, a repaint) is done first.
    cpuShareOver(kSettleMs);
    const double share = cpuShareOver(kIdleWindowMs);
    worstShare = std::max(worstShare, share);
    EXPECT_LT(share, kIdleCpuLimit);
    EXPECT_EQ(dialogs.shown().size(), static_cast<std::size_t>(cycle)) << "told once per loss";

    ASSERT_TRUE(adapter.plugIn());
    form2().Menu2_1->trigger();  // closes the gone port: no error
    ASSERT_TRUE(form1().isVisible());
    diag.str("");
  }
  // Only the adapter now plugged in is open, and nothing else of the line's.
  const Descriptors end = openDescriptors();
  EXPECT_EQ(end.terminals, 1);
  EXPECT_EQ(end.others, before.others);
  std::printf("%d cycles; worst CPU after a loss: %.2f %% of a core over %d ms\n", count,
              100 * worstShare, kIdleWindowMs);
}

}  // namespace
}  // namespace km52t
