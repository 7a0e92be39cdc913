// The broadcast query of the single-phase window against km52t-sim on a real
// line: the baud-rate scan finds a module that does not run at the port's rate.

#include <gtest/gtest.h>

#include "sim_detect_fixture.h"

namespace km52t {
namespace {

const Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};
const QString kBroadcastTx = "TX: 00 03 00 00 00 01 85 DB ";

TEST_F(SimDetectE2E, BroadcastQueryFindsAModuleAtAnotherRateAndKeepsThatRate) {
  ASSERT_TRUE(startWithModule("T6512K", 1, 2400));
  ok("9600B", "T6512K");
  DetectionForm& f = form2();
  ASSERT_TRUE(f.isVisible());
  ASSERT_EQ(state().cWindow, 2);
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");

  QTest::mouseClick(f.Command3, Qt::LeftButton);
  EXPECT_FALSE(f.Command1->isEnabled());
  // 9600 at the click, 1200 at 1.0-1.5 s, 2400 at 2.0-2.5 s.
  ASSERT_TRUE(waitFor([&] { return !f.Text4->Text().isEmpty(); }, 5000));
  EXPECT_EQ(f.Text4->Text(), "6512 01  \r\n");
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：2400B");
  EXPECT_EQ(state().ComSettings, "2400,n,8,1");
  EXPECT_EQ(state().cQuery, 0);
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[0], 1);
  EXPECT_EQ(state().ModelText, "6512");
  // One request per rate tried; the module heard only the one at its rate.
  const QString log = f.Text3->Text();
  EXPECT_EQ(log.count(kBroadcastTx), 3) << log.toStdString();
  EXPECT_EQ(log.count("RX: "), 1) << log.toStdString();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].rxReady, 1);
  EXPECT_EQ(frames[0].head, kAnswer);
  // Locked for one more second.
  EXPECT_FALSE(f.Command1->isEnabled());
  EXPECT_FALSE(f.Menu4->isEnabled());

  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 2000));
  EXPECT_TRUE(f.Command3->isEnabled());
  EXPECT_TRUE(f.Menu1->isEnabled());
  EXPECT_TRUE(f.Menu2->isEnabled());
  EXPECT_TRUE(f.Menu4->isEnabled());
  EXPECT_TRUE(f.Menu6->isEnabled());
  EXPECT_EQ(form1().MSComm1.Settings(), "2400,n,8,1");

  // The scan is over: no later rate is tried, the port stays at 2400.
  EXPECT_FALSE(waitFor(
      [&] {
        return form1().MSComm1.Settings() != "2400,n,8,1" ||
               f.Text3->Text().count(kBroadcastTx) != 3;
      },
      1000));
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：2400B");
}

}  // namespace
}  // namespace km52t
