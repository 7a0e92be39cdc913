/*
 * Exercises Reception, which builds frames from the bytes arriving on an MSComm port. openAt wires
 * it the way the port set-up window does: each OnComm with CommEvent 2 calls ComTR, which stores
 * the byte in state.RxBuf and counts it in RxCount. One gap after the last byte, the frame timer
 * calls frameEnd. frameEnd raises cRxReady, keeps the length in RxFrameLen, resets RxCount, and
 * appends an RX line to the log of state.cWindow when that log's tick allows it. The far end sends
 * bytes at the line rate on a manual clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "link/baud.h"
#include "link/port_setup/reception.h"
#include "link/serial/simulated_line.h"
#include "toolkit/clock.h"

namespace km52t {
namespace {

// A port opened as the port set-up window opens it, a simulated far end, and
// recording logs for a single-phase (2) and a three-phase (5) window.
class ReceptionTest : public ::testing::Test {
 protected:
  void SetUp() override { openAt(9600); }

  // Rebuilds the line, port, timer and Reception, so a second call replaces the first set; onTick
  // is set only after reception exists, because it calls into it.
  void openAt(int baud) {
    auto device = std::make_unique<SimulatedLine>(clock);
    line = device.get();
    line->addPath(ports.path(1));
    comm = std::make_unique<MSComm>(std::move(device), ports);
    frameTimer = std::make_unique<Timer>(clock, 0, true);
    reception = std::make_unique<Reception>(state, *comm, *frameTimer, clock, logs);
    frameTimer->onTick = [this] {
      reception->frameEnd();
      frameEnds.push_back(clock.nowUs());
    };
    QObject::connect(comm.get(), &MSComm::OnComm, comm.get(), [this] {
      if (comm->CommEvent() == 2) reception->ComTR();
    });
    // This is the port set-up window's sequence: the settings text, the gap interval for the rate,
    // one-byte thresholds, opening the port, and then the timer off until bytes arrive.
    const std::string settings = std::to_string(baud) + ",n,8,1";
    comm->setCommPort(1);
    comm->setSettings(settings);
    frameTimer->setInterval(FrameGapMs(baud));
    comm->setRThreshold(1);
    comm->setInputLen(1);
    comm->setInputMode(1);
    ASSERT_EQ(comm->setPortOpen(true), kCommOk);
    frameTimer->setEnabled(false);
    this->baud = baud;

    // Window 5's entry carries the true flag and is the one whose rendering follows
    // threePhaseOption; window 2 always renders hex, as the rendering test shows.
    logs.add(2, {[this] { return ticked2; }, [this](const std::string& l) { log2 += l; }, false});
    logs.add(5, {[this] { return ticked5; }, [this](const std::string& l) { log5 += l; }, true});
    logs.threePhaseOption = [this] { return option; };
  }

  // Sends bytes from the module and returns when the last one has arrived.
  std::int64_t send(const Bytes& bytes, std::int64_t delayUs = 0) {
    // Returns an absolute time: now, plus the delay, plus the byte time of every byte at this
    // rate.
    line->farEndSend(bytes, baud, delayUs);
    return clock.nowUs() + delayUs +
           SimulatedLine::bytesTimeUs(static_cast<std::int64_t>(bytes.size()), baud);
  }

  static Bytes counting(std::size_t n, std::uint8_t first = 0) {
    // iota on uint8_t wraps past 255; counting(25, 1) gives 1 through 25.
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
  }

  ManualClock clock;
  ProgramState state;
  PortMap ports;
  WindowLogs logs;
  SimulatedLine* line = nullptr;
  std::unique_ptr<MSComm> comm;
  std::unique_ptr<Timer> frameTimer;
  std::unique_ptr<Reception> reception;
  std::vector<std::int64_t> frameEnds;
  int baud = 9600;
  bool ticked2 = true, ticked5 = true;
  std::uint8_t option = 0;
  std::string log2, log5;
};

TEST_F(ReceptionTest, AnswerEndsOneGapAfterItsLastByte) {
  state.cWindow = 2;
  const Bytes answer = counting(25, 1);
  const std::int64_t lastByteUs = send(answer);
  // The clock has not moved since the fixture started, so advancing by an absolute time lands 1 us
  // before the 50 ms gap ends.
  clock.advanceUs(lastByteUs + 49'999);
  EXPECT_EQ(state.cRxReady, 0);
  EXPECT_EQ(state.RxCount, 25);
  clock.advanceUs(1);
  ASSERT_EQ(frameEnds.size(), 1u);
  EXPECT_EQ(frameEnds[0], lastByteUs + 50'000);
  EXPECT_EQ(state.cRxReady, 1);
  EXPECT_EQ(state.RxCount, 0);
  EXPECT_EQ(state.RxFrameLen, 25) << "the frame keeps its length after RxCount is reset";
  EXPECT_TRUE(std::equal(answer.begin(), answer.end(), state.RxBuf.begin()));
  clock.advance(1000);
  EXPECT_EQ(frameEnds.size(), 1u) << "the frame timer is one-shot per frame";
  EXPECT_EQ(log2.substr(0, 12), "RX: 01 02 03");
}

TEST_F(ReceptionTest, EveryRateWaitsItsOwnGap) {
  for (const auto& [rate, gapMs] : std::vector<std::pair<int, int>>{
           {1200, 400}, {2400, 200}, {4800, 100}, {9600, 50}, {19200, 25}}) {
    frameEnds.clear();
    openAt(rate);
    state.cWindow = 2;
    const std::int64_t last = send(counting(8));
    // openAt does not reset the clock, so the wait is measured from now; at 1200 baud the frame
    // ends 400 ms after the last byte.
    clock.advanceUs(last - clock.nowUs() + gapMs * 1000 - 1);
    EXPECT_TRUE(frameEnds.empty()) << rate;
    clock.advanceUs(1);
    ASSERT_EQ(frameEnds.size(), 1u) << rate;
    EXPECT_EQ(frameEnds[0], last + gapMs * 1000) << rate;
  }
}

// The second frame overwrites only RxBuf[0..6]; indexes 7 to 24 keep 0x10 + i from the first
// frame, and the RX line shows just the seven new bytes.
TEST_F(ReceptionTest, ShorterFrameLeavesTheTailOfTheLongerOne) {
  state.cWindow = 2;
  send(counting(25, 0x10));
  clock.advance(200);
  log2.clear();
  const Bytes shortFrame = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  send(shortFrame);
  clock.advance(200);
  EXPECT_TRUE(std::equal(shortFrame.begin(), shortFrame.end(), state.RxBuf.begin()));
  for (std::size_t i = 7; i < 25; ++i) EXPECT_EQ(state.RxBuf[i], 0x10 + i) << i;
  EXPECT_EQ(log2.rfind("RX: A1 A2 A3 A4 A5 A6 A7      ", 0), 0u) << log2;
}

TEST_F(ReceptionTest, UntickedLogGetsNothingWhileTheFlagStillRises) {
  state.cWindow = 2;
  ticked2 = false;
  send(counting(7));
  clock.advance(100);
  EXPECT_EQ(state.cRxReady, 1);
  EXPECT_EQ(log2, "");
}

TEST_F(ReceptionTest, PauseLongerThanTheGapSplitsAFrame) {
  state.cWindow = 2;
  // Arrivals 49 ms apart (48 ms of silence and one byte time): one frame;
  // then 52 ms apart: two.
  send({1, 2, 3});
  // Byte 4 starts 48 ms after byte 3 arrives and lands one byte time later, about 49 ms, which is
  // under the 50 ms gap; the later pair uses 51 ms, about 52, so bytes 6 to 8 and byte 9 make two
  // frames.
  send({4, 5}, SimulatedLine::bytesTimeUs(3, 9600) + 48'000);
  clock.advance(60);
  EXPECT_TRUE(frameEnds.empty());
  clock.advance(100);
  ASSERT_EQ(frameEnds.size(), 1u);
  EXPECT_EQ(log2.rfind("RX: 01 02 03 04 05 ", 0), 0u) << log2;

  log2.clear();
  send({6, 7, 8});
  send({9}, SimulatedLine::bytesTimeUs(3, 9600) + 51'000);
  clock.advance(300);
  EXPECT_EQ(frameEnds.size(), 3u);
  EXPECT_NE(log2.find("RX: 06 07 08 "), std::string::npos);
  EXPECT_NE(log2.find("RX: 09 "), std::string::npos);
}

TEST_F(ReceptionTest, RenderingFollowsTheActiveWindowAndProtocol) {
  const Bytes frame = {'!', '0', '1', '6', '5', '3', '4', '\r'};
  struct Case {
    std::uint8_t window, option;
    std::string log2, log5;
  };
  const std::string hex = "RX: 21 30 31 36 35 33 34 0D      ";
  const std::string chars = "RX: !016534\r     ";
  const std::vector<Case> cases = {
      {2, 1, hex, ""}, {5, 1, "", chars}, {5, 2, "", hex}, {5, 3, "", hex},
      {5, 0, "", ""},  {1, 1, "", ""},    {7, 1, "", ""},  // 7 registers no log here
  };
  for (const Case& c : cases) {
    log2.clear();
    log5.clear();
    state.cWindow = c.window;
    option = c.option;
    send(frame);
    clock.advance(100);
    EXPECT_EQ(state.cRxReady, 1);
    // Nothing else clears the flag in this fixture, so each round clears it in order to see the
    // next frame raise it.
    state.cRxReady = 0;
    EXPECT_EQ(log2.substr(0, c.log2.size()), c.log2) << int(c.window) << "/" << int(c.option);
    EXPECT_EQ(log2.empty(), c.log2.empty());
    EXPECT_EQ(log5.substr(0, c.log5.size()), c.log5) << int(c.window) << "/" << int(c.option);
    EXPECT_EQ(log5.empty(), c.log5.empty());
  }
}

TEST_F(ReceptionTest, RxLineCarriesTheTimeOfDay) {
  clock.setTimeOfDay({9, 5, 7});
  state.cWindow = 2;
  send({0x0D});
  clock.advance(2000);
  // The line is built from RX:, the byte 0D with its space, the padding, the time of day as
  // HH:MM:SS, then CR LF.
  EXPECT_EQ(log2, "RX: 0D      09:05:07\r\n");
}

TEST_F(ReceptionTest, NoiseBurstLongerThanTheBufferStaysBounded) {
  state.cWindow = 2;
  ticked2 = false;  // the log of a 19001-byte frame is not what this is about
  Bytes noise(100'000);
  // Byte i is (i × 7 + 3) mod 256, so the value at any index can be checked.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::int64_t last = send(noise);
  // This stops exactly at the last byte's arrival: the frame has not ended yet, so RxCount still
  // shows the capped count.
  clock.advanceUs(last - clock.nowUs());
  EXPECT_EQ(state.RxCount, static_cast<std::int32_t>(kRxBufSize));
  // Bytes past kRxBufSize are counted as dropped and are not written over the buffer, so the last
  // slot holds byte kRxBufSize - 1 of the burst.
  EXPECT_EQ(reception->droppedBytes(), 100'000 - static_cast<std::int64_t>(kRxBufSize));
  EXPECT_EQ(state.RxBuf[kRxBufSize - 1], static_cast<std::uint8_t>((kRxBufSize - 1) * 7 + 3));
  clock.advance(50);
  ASSERT_EQ(frameEnds.size(), 1u);
  EXPECT_EQ(state.RxCount, 0);
  EXPECT_EQ(state.RxFrameLen, static_cast<std::int32_t>(kRxBufSize));
  EXPECT_EQ(state.cRxReady, 1);

  // The next frame starts at index 0 again, whole.
  send({0xAB, 0xCD});
  clock.advance(100);
  EXPECT_EQ(state.RxFrameLen, 2) << "a short frame does not inherit the long one's length";
  EXPECT_EQ(state.RxBuf[0], 0xAB);
  EXPECT_EQ(state.RxBuf[1], 0xCD);
  // droppedBytes is back to 0 once the next frame has ended.
  EXPECT_EQ(reception->droppedBytes(), 0);
}

}  // namespace
}  // namespace km52t
