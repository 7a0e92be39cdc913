/*
 * Exercises MSComm on a SimulatedLine whose time moves only when the test advances a ManualClock.
 * The fixture maps COM2 to a path the line knows, so opening, settings and errors can be checked
 * against what the line records. The far-end callback logs every byte the line carries with its
 * baud and microsecond time. Output reaches the far end only as the clock runs, bytes sent from
 * the far end raise OnComm as the clock advances, and a vanished line raises Lost and closes the
 * port.
 */
#include "link/serial/mscomm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/serial/simulated_line.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;

// The control on a simulated line, set up the way the port set-up window
// sets it before opening: COM2 on a path that exists, one byte per event.
class MSCommTest : public ::testing::Test {
 protected:
  MSCommTest() {
    // COM2 maps to /dev/ttyUSB0, and the line is then told that this path exists.
    ports.set(2, "/dev/ttyUSB0");
    auto owned = std::make_unique<SimulatedLine>(clock);
    // A raw pointer is kept so the line can be inspected after MSComm takes ownership; it lives as
    // long as comm.
    line = owned.get();
    line->addPath("/dev/ttyUSB0");
    // Each byte reaching the far end is recorded with its rate and the clock time it arrived at.
    line->onFarEndByte = [this](std::uint8_t b, int baud) {
      farEnd.push_back(b);
      farEndBaud.push_back(baud);
      farEndAt.push_back(clock.nowUs());
    };
    comm = std::make_unique<MSComm>(std::move(owned), ports);
    comm->setCommPort(2);
    comm->setSettings("9600,n,8,1");
    // A threshold of 1 raises a receive event per arriving byte, and an input length of 1 makes
    // Input return one byte at a time.
    comm->setRThreshold(1);
    comm->setInputLen(1);
    comm->setInputMode(1);
  }

  ManualClock clock;
  PortMap ports;
  SimulatedLine* line = nullptr;
  std::unique_ptr<MSComm> comm;
  std::vector<std::uint8_t> farEnd;
  std::vector<int> farEndBaud;
  std::vector<std::int64_t> farEndAt;
};

TEST_F(MSCommTest, OpensThePathOfItsPortNumberAtTheRateOfItsSettings) {
  comm->setSettings("1200,n,8,1");
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  EXPECT_TRUE(comm->PortOpen());
  EXPECT_EQ(line->openPath(), "/dev/ttyUSB0");
  EXPECT_EQ(line->baudRate(), 1200);
  EXPECT_EQ(comm->CommPort(), 2);
  EXPECT_EQ(comm->setPortOpen(false), kCommOk);
  EXPECT_FALSE(comm->PortOpen());
}

// Ports not in the map resolve to /dev/ttyS followed by the number less one, as the case comments
// show for COM1 and COM4.
TEST_F(MSCommTest, OpenErrorsAreTheirNumbers) {
  line->holdPath("/dev/ttyS3");
  struct Case {
    int port;
    int result;
  };
  const Case cases[] = {
      {1, kCommNoSuchPort},  // /dev/ttyS0 is not on this line
      {4, kCommPortInUse},   // /dev/ttyS3 is held by another process
      {9, kCommNoSuchPort},  // names no device at all
      {0, kCommNoSuchPort},
  };
  for (const Case& c : cases) {
    comm->setCommPort(c.port);
    EXPECT_EQ(comm->setPortOpen(true), c.result) << "COM" << c.port;
    EXPECT_FALSE(comm->PortOpen()) << "COM" << c.port;
    // A failed open still leaves the port number as it was set.
    EXPECT_EQ(comm->CommPort(), c.port) << "the number stays as written";
  }
}

// openFailure keeps the device, the error text and the group to join after a failed open, and the
// next successful open empties it.
TEST_F(MSCommTest, AFailedOpenKeepsTheDeviceAndWhyUntilTheNextOpen) {
  line->failPath("/dev/ttyS3", "Permission denied", "dialout");
  line->failPath("/dev/ttyS4", "Inappropriate ioctl for device");
  struct Case {
    int port;
    const char* device;
    const char* reason;
    const char* group;
  };
  const Case cases[] = {
      {4, "/dev/ttyS3", "Permission denied", "dialout"},
      {5, "/dev/ttyS4", "Inappropriate ioctl for device", ""},
  };
  for (const Case& c : cases) {
    comm->setCommPort(c.port);
    EXPECT_EQ(comm->setPortOpen(true), kCommOther) << c.device;
    EXPECT_EQ(comm->openFailure().device, c.device);
    EXPECT_EQ(comm->openFailure().reason, c.reason);
    EXPECT_EQ(comm->openFailure().group, c.group);
  }
  comm->setCommPort(2);
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  EXPECT_EQ(comm->openFailure().device, "");
  EXPECT_EQ(comm->openFailure().reason, "");
  EXPECT_EQ(comm->openFailure().group, "");
}

TEST_F(MSCommTest, OpeningAnOpenPortIsInUseAndLeavesItOpen) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  // A second open reports the port as in use and leaves the first open in place.
  EXPECT_EQ(comm->setPortOpen(true), kCommPortInUse);
  EXPECT_TRUE(comm->PortOpen());
}

TEST_F(MSCommTest, SettingsReadBackUnchangedAndApplyAtOnceOnAnOpenPort) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  comm->setSettings("1200,n,8,1");
  EXPECT_EQ(comm->Settings(), "1200,n,8,1");
  EXPECT_EQ(line->baudRate(), 1200);
  comm->Output({0x00, 0x03});
  clock.advance(100);
  // At 10 bits per byte and 1200 baud, one byte takes 8333 us, so the two bytes arrive at 8333 and
  // 16667.
  EXPECT_THAT(farEndAt, ElementsAre(8333, 16667));
  EXPECT_THAT(farEndBaud, ElementsAre(1200, 1200));
}

// Text that names no rate is stored and read back as given, while the port keeps the last rate it
// could parse.
TEST_F(MSCommTest, SettingsThatNameNoRateAreKeptButLeaveTheRate) {
  comm->setSettings("19200,n,8,1");
  comm->setSettings("fast");
  EXPECT_EQ(comm->Settings(), "fast");
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  EXPECT_EQ(line->baudRate(), 19200);
}

TEST_F(MSCommTest, OutputSendsTheWholeRequestInOrderBackToBack) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  const Bytes request = {0x01, 0x03, 0x00, 0x40, 0x00, 0x11, 0x85, 0xD2};
  comm->Output(request);
  // Output only queues the bytes; nothing reaches the far end until the clock moves.
  EXPECT_TRUE(farEnd.empty()) << "Output returns before the line has carried anything";
  clock.advance(20);
  EXPECT_EQ(farEnd, request);
  ASSERT_EQ(farEndAt.size(), request.size());
  // Eight bytes of 10 bits at 9600 baud take 8333 us, and the last byte arrives exactly then, so
  // no gap is left between bytes.
  EXPECT_EQ(farEndAt.back(), 8333);
}

TEST_F(MSCommTest, OutputToAClosedPortDoesNothing) {
  comm->Output({0x01, 0x03});
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  ASSERT_EQ(comm->setPortOpen(false), kCommOk);
  comm->Output({0x01, 0x03});
  clock.advance(20);
  // Output before opening and after closing writes nothing to the line.
  EXPECT_TRUE(line->written().empty());
  EXPECT_TRUE(farEnd.empty());
}

TEST_F(MSCommTest, EachArrivingByteRaisesTheReceiveEventAndInputTakesTheOldest) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  std::vector<int> countAtEvent;
  std::vector<int> eventCode;
  QObject::connect(comm.get(), &MSComm::OnComm, comm.get(), [&] {
    countAtEvent.push_back(comm->InBufferCount());
    eventCode.push_back(comm->CommEvent());
  });
  line->farEndSend({0x01, 0x03, 0x02}, 9600);
  clock.advance(10);
  // The event fires as each byte lands, before any byte is taken, so the count grows 1, 2, 3 and
  // every event carries code 2.
  EXPECT_THAT(countAtEvent, ElementsAre(1, 2, 3));
  EXPECT_THAT(eventCode, ElementsAre(2, 2, 2));
  EXPECT_THAT(comm->Input(), ElementsAre(0x01));
  EXPECT_THAT(comm->Input(), ElementsAre(0x03));
  EXPECT_EQ(comm->InBufferCount(), 1);
  EXPECT_THAT(comm->Input(), ElementsAre(0x02));
  EXPECT_EQ(comm->InBufferCount(), 0);
  // Input on an empty buffer returns no bytes.
  EXPECT_TRUE(comm->Input().empty());
}

// Draining every waiting byte inside the handler must neither lose nor repeat any byte across the
// two bursts.
TEST_F(MSCommTest, AHandlerThatEmptiesTheBufferSeesEveryByteOnce) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  Bytes got;
  QObject::connect(comm.get(), &MSComm::OnComm, comm.get(), [&] {
    while (comm->InBufferCount() != 0) got.push_back(comm->Input().at(0));
  });
  line->farEndSend({0x4C, 0x57, 0x01, 0x0D}, 9600);
  line->farEndSend({0x00, 0xFF}, 9600, 20000);
  clock.advance(50);
  EXPECT_THAT(got, ElementsAre(0x4C, 0x57, 0x01, 0x0D, 0x00, 0xFF));
}

TEST_F(MSCommTest, InputLenZeroTakesEverythingWaiting) {
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  // An input length of 0 makes a single Input take everything waiting.
  comm->setInputLen(0);
  line->farEndSend({0x01, 0x02, 0x03}, 9600);
  clock.advance(10);
  EXPECT_THAT(comm->Input(), ElementsAre(0x01, 0x02, 0x03));
}

TEST_F(MSCommTest, NoReceiveEventWithoutAThreshold) {
  // A threshold of 0 raises no event, while arriving bytes still collect in the buffer.
  comm->setRThreshold(0);
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  int events = 0;
  QObject::connect(comm.get(), &MSComm::OnComm, comm.get(), [&] { ++events; });
  line->farEndSend({0x01, 0x02}, 9600);
  clock.advance(10);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(comm->InBufferCount(), 2) << "the bytes still wait";
}

TEST_F(MSCommTest, ALostDeviceLeavesThePortClosedAndItCanBeOpenedAgain) {
  int losses = 0;
  QObject::connect(comm.get(), &MSComm::Lost, comm.get(), [&] { ++losses; });
  ASSERT_EQ(comm->setPortOpen(true), kCommOk);
  EXPECT_FALSE(comm->LineLost());
  // When the line vanishes, the port closes by itself, LineLost turns true and Lost fires exactly
  // once.
  line->vanish();
  EXPECT_FALSE(comm->PortOpen());
  EXPECT_TRUE(comm->LineLost());
  EXPECT_EQ(losses, 1);
  comm->Output({0x01});
  clock.advance(10);
  EXPECT_TRUE(farEnd.empty());
  EXPECT_EQ(comm->setPortOpen(false), kCommOk) << "closing a port that is gone is no error";
  // Reopening while the path is gone fails with no such port and the line stays lost. Once the
  // path returns, the open succeeds and output flows again.
  EXPECT_EQ(comm->setPortOpen(true), kCommNoSuchPort);
  EXPECT_TRUE(comm->LineLost()) << "a failed reopen leaves the line lost";
  line->addPath("/dev/ttyUSB0");
  EXPECT_EQ(comm->setPortOpen(true), kCommOk);
  EXPECT_FALSE(comm->LineLost());
  comm->Output({0x01});
  clock.advance(10);
  EXPECT_THAT(farEnd, ElementsAre(0x01));
}

}  // namespace
}  // namespace km52t
