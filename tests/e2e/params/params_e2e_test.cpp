// A module's address and ratios changed through the parameter window over a
// real line, then the module found at its new address.

#include <gtest/gtest.h>

#include "e2e/detect/sim_detect_fixture.h"

namespace km52t {
namespace {

class ParamsE2E : public SimDetectE2E {
 protected:
  // A search of one address; true when the module answered there.
  bool searchFinds(DetectionForm& f, int address) {
    f.Text1->setText(QString::number(address));
    f.Text2->setText(QString::number(address));
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    return waitFor([&] { return state().cModCount == 1; }, 2500) &&
           waitFor([&] { return f.Command1->isEnabled(); }, 2000);
  }
};

TEST_F(ParamsE2E, Form7MovesTheModuleToANewAddressWithNewRatios) {
  ASSERT_TRUE(startWithModule("T6512K", 1, 9600));
  ok("9600B", "T6512K");
  DetectionForm& detect = form2();
  ASSERT_TRUE(searchFinds(detect, 1));
  state().ModelText = "6512";
  ASSERT_TRUE(detect.Menu6->isEnabled());
  detect.Menu6->trigger();
  ParamsForm& f = program->form7();
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.Combo1->Text(), "1");

  f.Text1[0]->setText("42");
  f.Text1[1]->setText("100");
  f.Text1[2]->setText("30");
  QTest::mouseClick(f.Command5, Qt::LeftButton);
  // The write's echo, then the read-back from the new address.
  ASSERT_TRUE(waitFor([&] { return f.Combo1->Text() == "42"; }, 2000))
      << f.Text2->Text().toStdString();
  ASSERT_TRUE(waitFor([&] { return f.Text5->Text() == "100"; }, 2000))
      << f.Text2->Text().toStdString();
  EXPECT_EQ(f.Text6->Text(), "30");
  EXPECT_EQ(f.Text1[0]->Text(), "42");
  EXPECT_TRUE(f.Text2->Text().contains("TX: 2A 03 00 04 00 05 "));

  f.Menu1_2->trigger();
  ASSERT_TRUE(detect.isVisible());
  EXPECT_FALSE(searchFinds(detect, 1)) << "nothing answers at the old address";
  ASSERT_TRUE(searchFinds(detect, 42));
  EXPECT_EQ(detect.Text4->Text(), "6512 2A  \r\n");
}

}  // namespace
}  // namespace km52t
