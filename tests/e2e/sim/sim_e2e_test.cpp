// km52t-sim on a real pseudo-terminal, in real time.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "link/ascii_frames.h"
#include "link/modbus_frames.h"
#include "support/sim_process.h"

namespace {

using sim::e2e::SerialClient;
using sim::e2e::SimProcess;
using Bytes = std::vector<std::uint8_t>;

// The client opens at 2400 against a simulator set to 9600. The test expects silence for 500 ms,
// then the exact seven-byte answer once both sides use 9600.
TEST(SimOnPty, AnswersReadModelAtItsRateOnly) {
  SimProcess sim({"--model", "T6512K", "--address", "1", "--baud", "9600"});
  ASSERT_FALSE(sim.path().empty());
  SerialClient port(sim.path(), 2400);
  ASSERT_TRUE(port.isOpen());
  // The module hears garbage at 2400 and keeps silent.
  ASSERT_TRUE(port.write(km52t::modbus::ReadModel(1)));
  EXPECT_TRUE(port.read(1, 500).empty());

  ASSERT_TRUE(port.setBaud(9600));
  ASSERT_TRUE(port.write(km52t::modbus::ReadModel(1)));
  EXPECT_EQ(port.read(7, 2000), (Bytes{0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}));
  // The simulator ends with status 0 when terminated.
  EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimOnPty, PacesItsAnswerAtTheBaudRate) {
  SimProcess sim({"--model", "T6534K", "--address", "31", "--baud", "1200"});
  ASSERT_FALSE(sim.path().empty());
  SerialClient port(sim.path(), 1200);
  ASSERT_TRUE(port.isOpen());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(port.write(km52t::ascii::ReadModel(0)));
  const Bytes answer = port.read(8, 3000);
  // Lower bound: 5 request and 8 answer characters, 10 bits each at 1200 baud, give 13 × 10 / 1200
  // s ≈ 108,333 µs.
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer, (Bytes{'!', '1', 'F', '6', '5', '3', '4', '\r'}));
  // The request and the answer each take 10 bit times a character on the line.
  EXPECT_GE(took, std::chrono::microseconds((5 + 8) * 10'000'000LL / 1200));
}

TEST(SimOnPty, LinksThePathAndRemovesTheLinkWhenSignalled) {
  // The pid in the link name keeps concurrent runs from sharing a link.
  const std::string link =
      (std::filesystem::temp_directory_path() / ("km52t-sim-" + std::to_string(::getpid())))
          .string();
  SimProcess sim({"--model", "T6534K", "--address", "2", "--baud", "19200", "--link", link});
  ASSERT_FALSE(sim.path().empty());
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.path());
  {
    // Scoped so the port is closed before the simulator is terminated.
    SerialClient port(link, 19200);
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write(km52t::modbus::ReadModel(0)));
    EXPECT_EQ(port.read(7, 2000).size(), 7u);
  }
  EXPECT_EQ(sim.terminate(), 0);
  // symlink_status looks at the link itself rather than its target, so this checks that the link
  // is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimOnPty, MeasuresTheValuesGivenOnItsCommandLine) {
  SimProcess sim({"--model", "T6534K", "--address", "3", "--baud", "9600", "--volts", "230,231,229",
                  "--amps", "2", "--pf", "-0.5"});
  ASSERT_FALSE(sim.path().empty());
  SerialClient port(sim.path(), 9600);
  ASSERT_TRUE(port.isOpen());
  // Each phase: 230/250 = 0.92, 231/250 = 0.924 and 229/250 = 0.916 for volts, and 2/5 = 0.4 for
  // amps.
  ASSERT_TRUE(port.write(km52t::ascii::ReadMeasure(3)));
  // Fractions of 250 V and 5 A; the untouched totals keep their defaults.
  const std::string expected = ">+0.9200+0.4000+0.9240+0.4000+0.9160+0.4000+0.2400+0.0400-0.5000\r";
  const Bytes answer = port.read(expected.size(), 2000);
  EXPECT_EQ(std::string(answer.begin(), answer.end()), expected);
  EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimOnPty, HelpPrintsTheUsageAndEnds) {
  SimProcess sim({"--help"}, 1000);
  // Its first line stands where the device path would.
  EXPECT_EQ(sim.path().rfind("usage: km52t-sim", 0), 0u) << sim.path();
  EXPECT_EQ(sim.wait(), 0);
}

TEST(SimOnPty, RefusesUnusableArguments) {
  // Address 0 is refused, so no path is printed, and the simulator ends with status 2.
  SimProcess sim({"--model", "T6534K", "--address", "0", "--baud", "9600"}, 1000);
  EXPECT_TRUE(sim.path().empty());
  EXPECT_EQ(sim.terminate(), 2);
}

}  // namespace
