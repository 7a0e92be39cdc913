// A pulled adapter: told once, after it has ended the search or query that
// ran; a start on the lost line tells it again and starts nothing; the port
// set-up window's OK opens it again.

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

  // The state a search or query leaves at its end.
  void expectStopped(DetectionForm& f) {
    EXPECT_EQ(f.cRun, 0);
    EXPECT_TRUE(f.Command1->isEnabled());
    EXPECT_FALSE(f.Command2->isEnabled());
    EXPECT_TRUE(f.Command3->isEnabled());
    EXPECT_TRUE(f.Text1->isEnabled() && f.Text2->isEnabled());
    EXPECT_TRUE(f.Menu1->isEnabled() && f.Menu2->isEnabled() && f.Menu3->isEnabled());
    EXPECT_FALSE(f.Menu4->isEnabled()) << "no module was found";
    if (f.variant().threePhase)
      EXPECT_TRUE(f.Option1->isEnabled() && f.Option2->isEnabled() && f.Option3->isEnabled());
  }
  // Counts the boxes shown by the checks that run as they come up.
  int toldStopped = 0;

  // "串口设置", then OK on the port set-up window for the model of `f`.
  void setUpPortAgain(DetectionForm& f) {
    f.Menu2_1->trigger();
    ASSERT_TRUE(program->form1().isVisible());
    program->form1().Combo3->setText(f.variant().threePhase ? "T6534K" : "T6512K");
    program->form1().Command2->click();
  }
  void setUpPortAgain() { setUpPortAgain(form2()); }
};

class SearchLineLoss : public LineLossTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SearchLineLoss, EndsTheSearchBeforeItIsToldAndSendsNothingUntilThePortIsSetUpAgain) {
  const bool three = GetParam();
  connect(three ? Model::T6534K : Model::T6512K, 9, 9600);
  DetectionForm& f = three ? form3() : form2();
  if (three) chooseProtocol(1);
  f.Text2->setText("12");
  f.Command1->click();
  at(3500);
  ASSERT_EQ(takeWrites().size(), 3u);
  ASSERT_EQ(txLines(f), 3);
  const QString log = f.Text3->Text();

  dialogs.onShown = [&](const ShownBox&) {
    ++toldStopped;
    expectStopped(f);
  };
  pullAdapter();
  expectLostBoxes(1);
  EXPECT_EQ(toldStopped, 1);
  EXPECT_TRUE(program->form1().MSComm1.LineLost());
  EXPECT_FALSE(program->form1().MSComm1.PortOpen());
  EXPECT_EQ(state().cPortOpen, 1) << "the port set-up window still thinks it open";
  dialogs.onShown = nullptr;

  at(13000);  // the module at 9 would have answered
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(f.cRunCount, 4) << "the search stopped where it was";
  expectStopped(f);
  EXPECT_EQ(f.Text1->Text(), "1");
  EXPECT_EQ(f.Text2->Text(), "12");
  EXPECT_EQ(f.Text3->Text(), log);
  EXPECT_EQ(f.Text4->Text(), "");

  // Closing the gone port is no error; OK finds the adapter back.
  line->addPath("/dev/ttyS0");
  setUpPortAgain(f);
  EXPECT_TRUE(program->form1().MSComm1.PortOpen());
  EXPECT_FALSE(program->form1().MSComm1.LineLost());
  EXPECT_EQ(state().cWindow, three ? 3 : 2);
  f.Text1->setText("9");
  f.Text2->setText("9");
  f.Command1->click();
  at(15000);
  EXPECT_EQ(takeWrites().size(), 1u);
  EXPECT_EQ(txLines(f), 1);
  at(15500);
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[0], 9);
  expectLostBoxes(1);
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, SearchLineLoss, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Form3" : "Form2";
                         });

// Mid-scan, the loss ends the query as its last rate would: back on the
// port's rate, and no scan left to go on when the window is next active.
TEST_F(LineLossTest, EndsAQueryMidScanOnThePortsRate) {
  connect(Model::T6534K, 3, 19200, "4800B");
  chooseProtocol(2);
  form3().Command3->click();
  at(2600);
  ASSERT_EQ(program->form1().MSComm1.Settings(), "2400,n,8,1");
  ASSERT_EQ(state().cQuery, 1);

  dialogs.onShown = [this](const ShownBox&) {
    ++toldStopped;
    EXPECT_EQ(program->form1().MSComm1.Settings(), "4800,n,8,1");
    EXPECT_EQ(form3().StatusBar1->panel(2), "波特率：4800B");
    EXPECT_EQ(state().cQuery, 0);
    EXPECT_EQ(state().cQueryCount, 0);
    EXPECT_FALSE(form3().Timer3.Enabled());
    expectStopped(form3());
  };
  pullAdapter();
  expectLostBoxes(1);
  EXPECT_EQ(toldStopped, 1);
  dialogs.onShown = nullptr;

  // Set up again at once: a scan left running would go on from 4800 and
  // find the module at 19200.
  line->addPath("/dev/ttyS0");
  setUpPortAgain(form3());
  ASSERT_EQ(state().cWindow, 3);
  takeWrites();
  at(12000);
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(program->form1().MSComm1.Settings(), "9600,n,8,1");
  EXPECT_EQ(form3().StatusBar1->panel(2), "波特率：9600B");
  EXPECT_EQ(state().cQuery, 0);
  EXPECT_EQ(form3().Text4->Text(), "");
  expectStopped(form3());
}

// The loss is told again ahead of every other check of a start (the
// three-phase window has no protocol yet, the range is refused), and none of
// the start's steps run.
TEST_P(SearchLineLoss, EveryStartOnTheLostLineTellsItAgainAndStartsNothing) {
  const bool three = GetParam();
  connect(three ? Model::T6534K : Model::T6512K, 9, 9600, "4800B");
  DetectionForm& f = three ? form3() : form2();
  pullAdapter();
  state().cModCount = 2;
  f.Text3->setText("TX: 01\r\n");
  f.Text2->setText("12");
  for (const char* first : {"13", "1"}) {  // a refused range, then a good one
    f.Text1->setText(first);
    for (CommandButton* start : {f.Command1, f.Command3}) {
      dialogs.answer(MsgResult::Ok);
      start->click();
      expectStopped(f);
      EXPECT_EQ(state().cQuery, 0);
      EXPECT_EQ(state().cModCount, 2);
      EXPECT_EQ(f.Text3->Text(), "TX: 01\r\n");
    }
  }
  expectLostBoxes(5);
  EXPECT_EQ(dialogs.shown().size(), 5u);
  at(9000);
  EXPECT_TRUE(line->written().empty());
  EXPECT_EQ(program->form1().MSComm1.Settings(), "4800,n,8,1") << "no rate scan ran";
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：4800B");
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
