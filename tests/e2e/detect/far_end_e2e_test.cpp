// The detection window with the test as the far end of a real line: the test
// reads each request and sends the frames it chooses.

#include <gtest/gtest.h>

#include "detect_e2e_fixture.h"
#include "link/modbus_frames.h"
#include "support/pty.h"

namespace km52t {
namespace {

const Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};
const Bytes kBroadcast = {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0xDB};

class FarEndE2E : public DetectE2E {
 protected:
  // The next n bytes the program writes, with its event loop running.
  Bytes request(std::size_t n, int deadlineMs) {
    Bytes got;
    waitFor(
        [&] {
          for (std::uint8_t b : far.read(n - got.size(), 0)) got.push_back(b);
          return got.size() == n;
        },
        deadlineMs);
    return got;
  }

  test::Pty far;  // COM1; outlives the program (see DetectE2E::TearDown)
};

TEST_F(FarEndE2E, QueryRightAfterASearchStaysLockedUntilItsOwnAnswer) {
  startProgram(far.slavePath());
  ok("9600B", "T6512K");
  DetectionForm& f = form2();
  ASSERT_TRUE(f.isVisible());
  f.Text2->setText("1");

  QTest::mouseClick(f.Command1, Qt::LeftButton);
  ASSERT_EQ(request(8, 2000), modbus::ReadModel(1));
  ASSERT_TRUE(far.write(kAnswer));
  ASSERT_TRUE(waitFor([&] { return !f.Text4->Text().isEmpty(); }, 1500));
  // The range ends at the next search tick, before the answer's end timer.
  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 1500));

  QTest::mouseClick(f.Command3, Qt::LeftButton);
  ASSERT_EQ(request(8, 1000), kBroadcast);
  EXPECT_FALSE(waitFor([&] { return f.Command1->isEnabled() || f.Menu2->isEnabled(); }, 1200))
      << "unlocked under the scan";
  EXPECT_EQ(state().cQuery, 1);
  EXPECT_EQ(f.Text4->Text(), "");

  ASSERT_TRUE(far.write(kAnswer));
  ASSERT_TRUE(waitFor([&] { return state().cQuery == 0; }, 1500));
  EXPECT_EQ(f.Text4->Text(), "6512 01  \r\n");
  EXPECT_FALSE(f.Command1->isEnabled());
  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 1500));
  EXPECT_TRUE(f.Menu4->isEnabled());

  // A frame cut short is logged and not listed.
  const std::size_t before = frames.size();
  ASSERT_TRUE(far.write(std::span(kAnswer.data(), 6)));
  ASSERT_TRUE(waitFor([&] { return frames.size() == before + 1 && state().cRxReady == 0; }, 1500));
  EXPECT_EQ(f.Text4->Text(), "6512 01  \r\n");
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(f.Text3->Text().count("RX: "), 2);
}

}  // namespace
}  // namespace km52t
