// A pulled adapter on a real line: the program ends the search and tells it
// once, and OK on the port set-up window opens the adapter plugged in again.

#include <gmock/gmock.h>

#include "detect_e2e_fixture.h"
#include "relinked_line.h"

namespace km52t {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LineLossE2E : public DetectE2E {};

TEST_F(LineLossE2E, APulledAdapterEndsTheSearchIsToldOnceAndIsSetUpAgain) {
  test::RelinkedLine adapter;
  startProgram(adapter.path());
  ok("9600B", "T6512K");
  ASSERT_TRUE(form1().MSComm1.PortOpen());
  DetectionForm& f = form2();
  QTest::mouseClick(f.Command1, Qt::LeftButton);
  // The first request goes out at the next search tick.
  Bytes heard;
  ASSERT_TRUE(waitFor(
      [&] {
        for (std::uint8_t b : adapter.pty().read(64, 0)) heard.push_back(b);
        return heard.size() >= 8;
      },
      2500));
  ASSERT_EQ(f.Text3->Text().count("TX: "), 1);

  dialogs.answer(MsgResult::Ok);
  adapter.pull();
  ASSERT_TRUE(waitFor([&] { return dialogs.shown().size() == 1; }, 2000));
  EXPECT_EQ(dialogs.shown()[0].text, "串口已断开，请检查连接后重新设置串口！");
  EXPECT_EQ(dialogs.shown()[0].title, "KM52T");
  EXPECT_FALSE(form1().MSComm1.PortOpen());
  EXPECT_THAT(diag.str(), HasSubstr("the line was hung up"));
  EXPECT_THAT(diag.str(), Not(HasSubstr("Inappropriate ioctl")));
  diag.str("");

  // The loss ended the search: the window is back in reach of "串口设置".
  EXPECT_EQ(f.cRun, 0);
  EXPECT_TRUE(f.Command1->isEnabled());
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_TRUE(f.Menu2->isEnabled());
  EXPECT_EQ(f.Text3->Text().count("TX: "), 1);

  ASSERT_TRUE(adapter.plugIn());
  f.Menu2_1->trigger();  // closes the gone port: no error
  ASSERT_TRUE(form1().isVisible());
  ok("9600B", "T6512K");
  ASSERT_TRUE(form1().MSComm1.PortOpen());
  f.Text1->setText("7");
  f.Text2->setText("7");
  QTest::mouseClick(f.Command1, Qt::LeftButton);
  heard.clear();
  ASSERT_TRUE(waitFor(
      [&] {
        for (std::uint8_t b : adapter.pty().read(64, 0)) heard.push_back(b);
        return heard.size() >= 8;
      },
      2500));
  EXPECT_EQ(heard[0], 7);
  EXPECT_EQ(f.Text3->Text().count("TX: "), 1);
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

}  // namespace
}  // namespace km52t
