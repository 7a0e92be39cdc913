/*
 * Tests SimulatedLine, a serial line driven by a ManualClock. Bytes written on the open port reach
 * a far-end callback one byte time apart, and bytes the far end sends arrive one at a time, each
 * raising onReadyRead. Callbacks read their times from the clock, so nothing is delivered until
 * the clock is advanced. The tests also cover queueing behind a busy line, rate changes, closing,
 * open errors and a vanished device, and check that destroying the line leaves nothing pending on
 * the clock.
 */
#include "link/serial/simulated_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace km52t {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One byte as the far end saw it: the clock time in microseconds, the byte, and the line rate
// reported with it.
struct Arrival {
  std::int64_t atUs;
  std::uint8_t byte;
  int baud;
  bool operator==(const Arrival&) const = default;
};

// A line with one open port and a far end that records what reaches it.
class SimulatedLineTest : public ::testing::Test {
 protected:
  // The fixture registers /dev/ttyS0 as an existing path but does not open it, so each test opens
  // it itself.
  SimulatedLineTest() {
    line.addPath("/dev/ttyS0");
    line.onFarEndByte = [this](std::uint8_t b, int baud) {
      farEnd.push_back({clock.nowUs(), b, baud});
    };
    line.onReadyRead = [this] { readyAt.push_back(clock.nowUs()); };
  }

  std::vector<std::int64_t> farEndTimes() const {
    std::vector<std::int64_t> t;
    for (const Arrival& a : farEnd) t.push_back(a.atUs);
    return t;
  }

  ManualClock clock;
  SimulatedLine line{clock};
  std::vector<Arrival> farEnd;
  std::vector<std::int64_t> readyAt;
};

// One byte is ten bit times rounded to the nearest microsecond: 10 / 9600 s is 1041.67 µs, giving
// 1042. A run of 96 bytes at 9600 is exactly 100000 µs.
TEST_F(SimulatedLineTest, ByteTimeIsTenBitTimesRounded) {
  EXPECT_EQ(SimulatedLine::byteTimeUs(1200), 8333);
  EXPECT_EQ(SimulatedLine::byteTimeUs(2400), 4167);
  EXPECT_EQ(SimulatedLine::byteTimeUs(4800), 2083);
  EXPECT_EQ(SimulatedLine::byteTimeUs(9600), 1042);
  EXPECT_EQ(SimulatedLine::byteTimeUs(19200), 521);
  EXPECT_EQ(SimulatedLine::bytesTimeUs(96, 9600), 100000);
}

TEST_F(SimulatedLineTest, WrittenBytesReachTheFarEndOneByteTimeApartAtThePortRate) {
  struct Case {
    int baud;
    std::vector<std::int64_t> arrivals;
  };
  const Case cases[] = {
      {9600, {1042, 2083, 3125, 4167}},
      {1200, {8333, 16667, 25000, 33333}},
      {19200, {521, 1042, 1563, 2083}},
  };
  // The expected times are multiples of the exact byte time, each rounded, not multiples of the
  // rounded one. At 9600 the fourth byte lands at 4167 (4 × 1041.67), not at 4 × 1042 = 4168.
  for (const Case& c : cases) {
    ManualClock clk;
    SimulatedLine l(clk);
    l.addPath("/dev/ttyS0");
    std::vector<Arrival> got;
    l.onFarEndByte = [&](std::uint8_t b, int baud) { got.push_back({clk.nowUs(), b, baud}); };
    ASSERT_EQ(l.open("/dev/ttyS0", 9600), OpenError::None);
    l.setBaudRate(c.baud);  // a new rate on the open port applies to the next write
    l.write({0x01, 0x03, 0x00, 0x40});
    // One microsecond before the last arrival only three bytes are in; the last arrives when the
    // clock reaches its time.
    clk.advanceUs(c.arrivals.back() - 1);
    EXPECT_EQ(got.size(), 3u) << c.baud << ": the last byte is still on the line";
    clk.advanceUs(1);
    ASSERT_EQ(got.size(), 4u) << c.baud;
    const std::uint8_t bytes[] = {0x01, 0x03, 0x00, 0x40};
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_EQ(got[k], (Arrival{c.arrivals[k], bytes[k], c.baud})) << c.baud << " byte " << k;
  }
}

// If each byte added the rounded 1042 µs, byte 48 would land at 50016. The expected 50000 and
// 100000 show that times are counted from the start of the run.
TEST_F(SimulatedLineTest, LongRunsDoNotDrift) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  line.write(Bytes(96, 0x55));
  // advance takes milliseconds and advanceUs microseconds, so 200 ms covers all 96 bytes.
  clock.advance(200);
  ASSERT_EQ(farEnd.size(), 96u);
  EXPECT_EQ(farEnd[47].atUs, 50000);
  EXPECT_EQ(farEnd[95].atUs, 100000);
}

// The second write, at 500 µs, queues after the first two bytes, so its byte is third, at 3125. By
// 10500 µs (500 µs plus 10 ms) the line is idle, so the next write starts then and arrives at
// 10500 + 1042. written() records each write at its call time, not at its send time.
TEST_F(SimulatedLineTest, WritesQueueBackToBackAndAWriteOnAnIdleLineStartsAtOnce) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  line.write({0xA1, 0xA2});
  clock.advanceUs(500);
  line.write({0xA3});  // joins the first write, does not start at 500
  clock.advance(10);
  line.write({0xA4});  // the line has been idle: starts now
  clock.advance(10);
  EXPECT_THAT(farEndTimes(), ElementsAre(1042, 2083, 3125, 10500 + 1042));
  EXPECT_EQ(farEnd[2].byte, 0xA3);
  ASSERT_EQ(line.written().size(), 3u);
  EXPECT_EQ(line.written()[1].atUs, 500);
  EXPECT_THAT(line.written()[1].bytes, ElementsAre(0xA3));
}

// The first byte arrives at 1042 µs, before the change, and is reported at 9600. The second
// arrives after setBaudRate(1200) and is reported at 1200.
TEST_F(SimulatedLineTest, TheFarEndSeesTheRateOfTheMomentItsByteArrives) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  line.write({0x10, 0x20});
  clock.advanceUs(1042);
  line.setBaudRate(1200);
  clock.advance(10);
  ASSERT_EQ(farEnd.size(), 2u);
  EXPECT_EQ(farEnd[0].baud, 9600);
  EXPECT_EQ(farEnd[1].baud, 1200);
}

// The last argument of farEndSend delays the start, so with 5000 µs the bytes arrive at 5000 +
// 1042, + 2083 and + 3125. Each event sees one more byte waiting, and readByte gives 0 once the
// buffer is empty.
TEST_F(SimulatedLineTest, FarEndBytesArriveOneAtATimeEachWithItsOwnEvent) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  std::vector<std::size_t> waitingAtEvent;
  line.onReadyRead = [&] {
    readyAt.push_back(clock.nowUs());
    waitingAtEvent.push_back(line.bytesAvailable());
  };
  line.farEndSend({0x01, 0x03, 0x02}, 9600, 5000);
  clock.advanceUs(5000 + 1041);
  EXPECT_EQ(line.bytesAvailable(), 0u) << "the first byte takes one byte time";
  clock.advance(10);
  EXPECT_THAT(readyAt, ElementsAre(6042, 7083, 8125));
  EXPECT_THAT(waitingAtEvent, ElementsAre(1, 2, 3));
  EXPECT_EQ(line.readByte(), 0x01);
  EXPECT_EQ(line.readByte(), 0x03);
  EXPECT_EQ(line.readByte(), 0x02);
  EXPECT_EQ(line.bytesAvailable(), 0u);
  EXPECT_EQ(line.readByte(), 0) << "nothing waits";
}

// At 1200 the first send runs until 16667 µs. The second send asks for no delay but starts after
// it, landing at 25000, three byte times from zero.
TEST_F(SimulatedLineTest, FarEndSendsJoinWhatIsQueuedAndKeepTheirOwnRate) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  line.farEndSend({0x01, 0x02}, 1200);
  line.farEndSend({0x03}, 1200);  // no delay asked, but the line is busy
  clock.advance(100);
  EXPECT_THAT(readyAt, ElementsAre(8333, 16667, 25000));
}

// A write on a closed port is not recorded, and far-end bytes sent to it are never delivered.
TEST_F(SimulatedLineTest, AClosedPortNeitherSendsNorReceives) {
  line.write({0x01, 0x02});
  line.farEndSend({0x07}, 9600);
  clock.advance(10);
  EXPECT_TRUE(line.written().empty());
  EXPECT_TRUE(farEnd.empty());
  EXPECT_TRUE(readyAt.empty());
  EXPECT_EQ(line.bytesAvailable(), 0u);
}

// At 2500 µs the written bytes due at 1042 and 2083 have reached the far end, but the third, due
// at 3125, has not. The far-end byte arrived at 1042 and is waiting. Closing drops both, and
// reopening does not bring them back.
TEST_F(SimulatedLineTest, ClosingDropsWaitingBytesAndWhatHadNotLeft) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  line.farEndSend({0x07}, 9600);
  line.write({0x01, 0x02, 0x03});
  clock.advanceUs(2500);  // two bytes written have left, one far-end byte waits
  line.close();
  EXPECT_EQ(line.bytesAvailable(), 0u);
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  clock.advance(10);
  EXPECT_EQ(farEnd.size(), 2u);
  EXPECT_EQ(line.bytesAvailable(), 0u);
}

// holdPath makes a path that exists but is held elsewhere. A failed open leaves the port closed
// and sets a message in lastErrorText.
TEST_F(SimulatedLineTest, OpenReportsMissingAndHeldPaths) {
  line.holdPath("/dev/ttyS1");
  EXPECT_EQ(line.open("/dev/ttyUSB0", 9600), OpenError::NoSuchPort);
  EXPECT_FALSE(line.isOpen());
  EXPECT_FALSE(line.lastErrorText().empty());
  EXPECT_EQ(line.open("/dev/ttyS1", 9600), OpenError::PortInUse);
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(line.open("/dev/ttyS0", 1200), OpenError::None);
  EXPECT_TRUE(line.isOpen());
  EXPECT_EQ(line.openPath(), "/dev/ttyS0");
  EXPECT_EQ(line.baudRate(), 1200);
}

// vanish closes the port before onLost runs, and open then reports NoSuchPort until addPath
// registers the path again. The two queued bytes never arrive, and the later write is not
// recorded.
TEST_F(SimulatedLineTest, AVanishedDeviceClosesRaisesLostAndCannotBeOpenedUntilItIsBack) {
  ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
  int lost = 0;
  line.onLost = [&] {
    ++lost;
    EXPECT_FALSE(line.isOpen()) << "closed before the event";
  };
  line.write({0x01, 0x02});
  line.vanish();
  EXPECT_EQ(lost, 1);
  line.write({0x03});
  clock.advance(10);
  EXPECT_TRUE(farEnd.empty());
  EXPECT_EQ(line.written().size(), 1u);
  EXPECT_EQ(line.open("/dev/ttyS0", 9600), OpenError::NoSuchPort);
  line.addPath("/dev/ttyS0");
  EXPECT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
}

// The line is destroyed with a write and a far-end send still queued. The clock must then hold no
// pending events, so advancing it calls no callback of the gone line.
TEST(SimulatedLineLifetime, NoDeliveryReachesALineThatIsGone) {
  ManualClock clock;
  int calls = 0;
  {
    SimulatedLine line(clock);
    line.addPath("/dev/ttyS0");
    ASSERT_EQ(line.open("/dev/ttyS0", 9600), OpenError::None);
    line.onFarEndByte = [&](std::uint8_t, int) { ++calls; };
    line.onReadyRead = [&] { ++calls; };
    line.write({0x01, 0x02});
    line.farEndSend({0x03}, 9600);
  }
  EXPECT_EQ(clock.pending(), 0u);
  clock.advance(10);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace km52t
