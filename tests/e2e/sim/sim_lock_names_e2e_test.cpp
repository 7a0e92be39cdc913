// A pseudo-terminal whose lock name another user holds is one QSerialPort
// cannot open: km52t-sim and the tests' own terminals pass over it. Root
// plants such lock files on the next free terminal names; the terminals are
// then had as nobody. Run alone: other tests would take the numbers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "link/serial/free_pty.h"
#include "link/serial/qserialport_device.h"
#include "planted_locks.h"
#include "sim_as_nobody.h"
#include "support/pty.h"
#include "support/unprivileged.h"

namespace {

using km52t::OpenError;
using km52t::QSerialPortDevice;
using km52t::test::PlantedLocks;
using km52t::test::RunUnprivileged;
using km52t::test::UnprivilegedRun;
using sim::e2e::SimAsNobody;
using ::testing::HasSubstr;

constexpr int kPlanted = 3;

std::vector<std::string> SimArgs() {
  return {"--model", "T6512K", "--address", "1", "--baud", "9600"};
}

class LockNamesOfOthers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  }

  // Skips the case with the reason when the files cannot be planted.
  void plant(int n) {
    const std::string why = planted_.plantOnNextTerminals(n);
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // How the program's serial layer, run as nobody, opens path: "0" for
  // OpenError::None, else the error and its text.
  static std::string OpenAsNobody(const std::string& path) {
    const UnprivilegedRun run = RunUnprivileged([&] {
      std::ostringstream diag;
      QSerialPortDevice device(diag);
      const OpenError error = device.open(path, 9600);
      device.close();
      return error == OpenError::None
                 ? std::string("0")
                 : std::to_string(static_cast<int>(error)) + " " + device.lastErrorText();
    });
    return run.outcome == UnprivilegedRun::Outcome::Ran ? run.text : "did not run: " + run.text;
  }

  PlantedLocks planted_;
};

// The pseudo-terminal masters a process holds open.
int MastersHeldBy(pid_t pid) {
  int masters = 0;
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target == "/dev/ptmx" || target == "/dev/pts/ptmx") ++masters;
  }
  return masters;
}

TEST_F(LockNamesOfOthers, TheSimulatorHandsOutATerminalTheProgramCanOpen) {
  plant(kPlanted);
  if (IsSkipped()) return;
  SimAsNobody sim(KM52T_SIM_PATH, SimArgs());
  if (!sim.cannotRun().empty()) GTEST_SKIP() << sim.cannotRun();
  ASSERT_FALSE(sim.path().empty());
  EXPECT_FALSE(planted_.covers(sim.path())) << sim.path();
  // The terminals it passed over are closed again.
  EXPECT_EQ(MastersHeldBy(sim.pid()), 1);
  EXPECT_EQ(OpenAsNobody(sim.path()), "0");
}

TEST_F(LockNamesOfOthers, TheTestsTerminalIsOneTheProgramCanOpen) {
  plant(kPlanted);
  if (IsSkipped()) return;
  // Root may take over any stale lock file, so only a user who is not root
  // is kept off; the piece runs as nobody and makes its own terminal.
  const UnprivilegedRun run = RunUnprivileged([] {
    try {
      km52t::test::Pty pty;
      std::ostringstream diag;
      QSerialPortDevice device(diag);
      const OpenError error = device.open(pty.slavePath(), 9600);
      device.close();
      return pty.slavePath() + "\n" + std::to_string(static_cast<int>(error));
    } catch (const std::system_error& e) {
      return std::string("threw: ") + e.what();
    }
  });
  if (run.outcome == UnprivilegedRun::Outcome::CannotDropRoot)
    GTEST_SKIP() << "this system lets no process become nobody";
  ASSERT_EQ(run.outcome, UnprivilegedRun::Outcome::Ran) << run.text;
  const std::string path = run.text.substr(0, run.text.find('\n'));
  EXPECT_FALSE(planted_.covers(path)) << run.text;
  EXPECT_EQ(run.text, path + "\n" + std::to_string(static_cast<int>(OpenError::None)));
}

TEST_F(LockNamesOfOthers, TheSimulatorGivesUpAfterTheLimitAndSaysWhy) {
  // Planted past the limit: another process that takes a number meanwhile must
  // not leave the simulator a free one within its reach.
  plant(km52t::kMostBarredPtys + 8);
  if (IsSkipped()) return;
  SimAsNobody sim(KM52T_SIM_PATH, SimArgs());
  if (!sim.cannotRun().empty()) GTEST_SKIP() << sim.cannotRun();
  if (!sim.path().empty()) {
    ASSERT_FALSE(planted_.covers(sim.path())) << sim.path();
    ASSERT_LT(km52t::test::TerminalNumber(sim.path()), planted_.highestNumber())
        << "passed over more terminals than the limit";
    GTEST_SKIP() << "another process freed a terminal number meanwhile: " << sim.path();
  }
  std::string errors;
  EXPECT_EQ(sim.wait(3000, errors), 1);
  const std::string said = "km52t-sim: " + std::to_string(km52t::kMostBarredPtys) +
                           " pseudo-terminals in a row have lock files of other users, the first ";
  ASSERT_THAT(errors, HasSubstr(said));
  // Whichever planted name came first: another process may have taken the lowest.
  const std::string rest = errors.substr(errors.find(said) + said.size());
  EXPECT_TRUE(planted_.plantedAt(rest.substr(0, rest.find(':')))) << errors;
}

}  // namespace
