// A pulled adapter: told once; requests skip only their write and TX line
// while everything else goes on; the port set-up window's OK opens it again.

#include "detection_fixture.h"

namespace km52t {
namespace {

constexpr const char* kLostText = "串口已断开，请检查连接后重新设置串口！";

class LineLossTest : public DetectionTest {
 protected:
  int txLines(DetectionForm& f) const { return static_cast<int>(f.Text3->Text().count("TX: ")); }

  void pullAdapter() {
    dialogs.answer(MsgResult::Ok);
    line->vanish();
  }

  void expectLostBoxes(std::size_t n) {
    std::size_t lost = 0;
    for (const ShownBox& b : dialogs.shown()) {
      if (b.text != kLostText) continue;
      ++lost;
      EXPECT_EQ(b.title, "KM52T");
      EXPECT_EQ(b.icon, MsgIcon::None);
      EXPECT_EQ(b.buttons, MsgButtons::Ok);
    }
    EXPECT_EQ(lost, n);
  }

  // "串口设置", then OK on the port set-up window.
  void setUpPortAgain() {
    form2().Menu2_1->trigger();
    ASSERT_TRUE(program->form1().isVisible());
    program->form1().Command2->click();
  }
};

TEST_F(LineLossTest, ASearchGoesOnSendingAndLoggingNothingUntilThePortIsSetUpAgain) {
  connect(Model::T6512K, 9, 9600);
  form2().Text2->setText("12");
  form2().Command1->click();
  at(3500);
  ASSERT_EQ(takeWrites().size(), 3u);
  ASSERT_EQ(txLines(form2()), 3);

  pullAdapter();
  expectLostBoxes(1);
  EXPECT_TRUE(program->form1().MSComm1.LineLost());
  EXPECT_FALSE(program->form1().MSComm1.PortOpen());
  EXPECT_EQ(state().cPortOpen, 1) << "the port set-up window still thinks it open";

  at(9500);  // addresses 4 to 9: the module at 9 would have answered
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(txLines(form2()), 3);
  EXPECT_EQ(form2().cRunCount, 10) << "the search steps on";
  EXPECT_EQ(form2().cRun, 1);
  EXPECT_EQ(form2().Text4->Text(), "");
  at(13000);
  EXPECT_EQ(form2().cRun, 0) << "and ends at the end of its range";
  EXPECT_TRUE(form2().Command1->isEnabled());
  expectLostBoxes(1);

  // Closing the gone port is no error; OK finds the adapter back.
  line->addPath("/dev/ttyS0");
  setUpPortAgain();
  EXPECT_TRUE(program->form1().MSComm1.PortOpen());
  EXPECT_FALSE(program->form1().MSComm1.LineLost());
  EXPECT_EQ(state().cWindow, 2);
  form2().Text1->setText("9");
  form2().Text2->setText("9");
  form2().Command1->click();
  at(15000);
  EXPECT_EQ(takeWrites().size(), 1u);
  EXPECT_EQ(txLines(form2()), 1);
  at(15500);
  EXPECT_EQ(form2().Text4->Text(), "6512 09  \r\n");
  expectLostBoxes(1);
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(LineLossTest, AQueryScansEveryRateWithoutSendingAndUnlocks) {
  connect(Model::T6534K, 3, 9600, "4800B");
  chooseProtocol(2);
  pullAdapter();
  form3().Command3->click();
  EXPECT_EQ(state().cQuery, 1);
  at(5600);
  EXPECT_EQ(form3().StatusBar1->panel(2), "波特率：19200B") << "the scan reached its last rate";
  at(6600);
  EXPECT_EQ(state().cQuery, 0);
  EXPECT_EQ(program->form1().MSComm1.Settings(), "4800,n,8,1");
  at(7600);
  EXPECT_TRUE(form3().Command3->isEnabled());
  EXPECT_TRUE(line->written().empty());
  EXPECT_EQ(txLines(form3()), 0);
  expectLostBoxes(1);
}

TEST_F(LineLossTest, EachLossIsToldOnceAndAnAdapterStillGoneIsAnInvalidPort) {
  connect(Model::T6512K, 1, 9600);
  pullAdapter();
  line->vanish();  // a closed line cannot go away again
  expectLostBoxes(1);

  dialogs.answer(MsgResult::Ok);
  setUpPortAgain();  // the adapter is not back
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "无效的串口号，请重新选择串口号");
  EXPECT_TRUE(program->form1().isVisible());

  line->addPath("/dev/ttyS0");
  program->form1().Command2->click();
  ASSERT_TRUE(program->form1().MSComm1.PortOpen());
  pullAdapter();
  expectLostBoxes(2);
}

}  // namespace
}  // namespace km52t
