// Simulated modules at the far end of the simulated line, on the manual clock.

#include "sim/line/line_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "link/baud.h"
#include "link/modbus_frames.h"
#include "link/serial/simulated_line.h"
#include "toolkit/clock.h"

namespace {

using km52t::Model;
namespace mb = km52t::modbus;

// Opens /dev/ttyS0, and on each ready-read it drains every available byte, recording each byte and
// the clock time at which it was read.
class LineModuleTest : public ::testing::Test {
 protected:
  void openAt(int baud) {
    line.addPath("/dev/ttyS0");
    ASSERT_EQ(line.open("/dev/ttyS0", baud), km52t::OpenError::None);
    line.onReadyRead = [this] {
      while (line.bytesAvailable() > 0) {
        received.push_back(line.readByte());
        arrivals.push_back(clock.nowUs());
      }
    };
  }

  km52t::ManualClock clock;
  km52t::SimulatedLine line{clock};
  km52t::Bytes received;
  std::vector<std::int64_t> arrivals;
};

TEST_F(LineModuleTest, AnswersAfterTheRequestAndASilenceOfThreeAndAHalfCharacters) {
  sim::Module m(Model::T6512K, 1, 9600);
  sim::LineModule far(clock, line, m);
  openAt(9600);
  line.write(mb::ReadModel(1));
  // ReadModel is 8 bytes on the wire, and the answer starts 3.5 byte times after it ends; that is
  // written as * 7 / 2 to stay in integers.
  const std::int64_t requestEnd = km52t::SimulatedLine::bytesTimeUs(8, 9600);
  const std::int64_t answerStart = requestEnd + km52t::SimulatedLine::byteTimeUs(9600) * 7 / 2;
  clock.advanceUs(answerStart);
  // At exactly answerStart no byte has arrived; the seven bytes land within the next 100 ms, the
  // last one seven byte times after the start.
  EXPECT_TRUE(received.empty());
  clock.advance(100);
  EXPECT_EQ(received, (km52t::Bytes{0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}));
  ASSERT_EQ(arrivals.size(), 7u);
  EXPECT_EQ(arrivals.back() - answerStart, km52t::SimulatedLine::bytesTimeUs(7, 9600));
}

TEST_F(LineModuleTest, AtAnotherRateNothingComesBackUntilThePortMatches) {
  sim::Module m(Model::T6534K, 1, 2400);
  sim::LineModule far(clock, line, m);
  openAt(9600);
  // The port changes its rate, but the module stays at 2400, so none of these four requests is
  // answered.
  for (int baud : {9600, 1200, 4800, 19200}) {
    line.setBaudRate(baud);
    line.write(mb::ReadModel(0));
    clock.advance(1000);
  }
  EXPECT_TRUE(received.empty());
  line.setBaudRate(2400);
  line.write(mb::ReadModel(0));
  clock.advance(1000);
  EXPECT_EQ(received.size(), 7u);
}

TEST_F(LineModuleTest, AnswerDelayAndLateAnswerPostponeTheAnswer) {
  sim::Module m(Model::T6512K, 1, 9600);
  sim::LineModule far(clock, line, m);
  far.setAnswerDelayUs(100'000);
  openAt(9600);
  line.write(mb::ReadModel(1));
  clock.advance(100);
  EXPECT_TRUE(received.empty());
  clock.advance(20);
  EXPECT_EQ(received.size(), 7u);

  m.setFault(sim::Fault::LateAnswer);
  m.faultSettings().lateUs = 1'100'000;
  line.write(mb::ReadModel(1));
  // The checks at 1150 ms and 1250 ms leave room for the 100 ms answer delay set above as well as
  // the 1.1 s late time.
  clock.advance(1150);
  EXPECT_EQ(received.size(), 7u);
  clock.advance(100);
  EXPECT_EQ(received.size(), 14u);
}

TEST_F(LineModuleTest, ASplitAnswerArrivesAsTwoFramesForTheProgram) {
  sim::Module m(Model::T6534K, 1, 1200);
  m.setFault(sim::Fault::SplitAnswer);
  sim::LineModule far(clock, line, m);
  openAt(1200);
  line.write(mb::ReadMeasure(Model::T6534K, 1));
  clock.advance(3000);
  // 39 bytes arrive in all, and the widest gap between two arrivals is longer than the 400 ms
  // frame gap at 1200 baud, so a receiver would close a frame in between.
  ASSERT_EQ(received.size(), 39u);
  std::int64_t widest = 0;
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    widest = std::max(widest, arrivals[i] - arrivals[i - 1]);
  EXPECT_GT(widest, km52t::FrameGapMs(1200) * 1000LL);
}

TEST_F(LineModuleTest, EveryModuleOnTheLineHearsTheRequests) {
  sim::Module a(Model::T6512K, 1, 9600), b(Model::T6512K, 2, 9600);
  sim::LineModule far(clock, line, a);
  far.addModule(b);
  openAt(9600);
  // Only the module at address 2 answers, and its answer begins with that address; address 0 draws
  // an answer from both modules, 14 bytes in all.
  line.write(mb::ReadModel(2));
  clock.advance(100);
  ASSERT_EQ(received.size(), 7u);
  EXPECT_EQ(received[0], 2);
  received.clear();
  line.write(mb::ReadModel(0));
  clock.advance(100);
  EXPECT_EQ(received.size(), 14u);
}

TEST_F(LineModuleTest, EnergyCountsWithTheClock) {
  sim::Module m(Model::T6512K, 1, 9600);  // K = 1250
  // The power is set before the LineModule starts, and one simulated hour passes before the read.
  m.live().single.watts = 1250.0;
  sim::LineModule far(clock, line, m);
  openAt(9600);
  clock.advance(3600 * 1000);
  line.write(mb::ReadEnergy(Model::T6512K, 1));
  clock.advance(100);
  ASSERT_EQ(received.size(), 21u);
  // The answer is copied into an RxBuffer because ReadEnergyFields decodes from that receive
  // buffer type.
  km52t::RxBuffer rx{};
  std::copy(received.begin(), received.end(), rx.begin());
  EXPECT_EQ(mb::ReadEnergyFields(rx).forward, 10800u);
}

// The far end is destroyed 30 ms into a split answer: only the 3 bytes already sent arrive, and a
// later request gets no answer.
TEST_F(LineModuleTest, GoingAwayMidAnswerLeavesNothingScheduledBehind) {
  sim::Module m(Model::T6512K, 1, 9600);
  m.setFault(sim::Fault::SplitAnswer);
  openAt(9600);
  {
    sim::LineModule far(clock, line, m);
    line.write(mb::ReadModel(1));
    clock.advance(30);
  }
  clock.advance(1000);
  EXPECT_EQ(received.size(), 3u);
  line.write(mb::ReadModel(1));
  clock.advance(1000);
  EXPECT_EQ(received.size(), 3u);
}

}  // namespace
