// The parameter windows themselves: activation, the button lock, navigation
// and closing.

#include "params_fixture.h"
#include "toolkit/form_registry.h"

namespace km52t {
namespace {

// The arguments to open() are, as the checks below read them: the model, the address that shows in
// Text1[0] and as Combo1's text, the protocol option (3 gives the MODBUS panel), and the found
// addresses that fill Combo1 in order.
TEST_F(ParamsTest, Form7ShowsTheFoundAddressesAndResetsItsBoxes) {
  ParamsForm& f = open(Model::T6512K, 3, 3, {3, 17, 200});
  EXPECT_EQ(f.windowTitle(), "T6512K——参数设置");
  EXPECT_EQ(state().cWindow, 7);
  ASSERT_EQ(f.Combo1->ListCount(), 3);
  EXPECT_EQ(f.Combo1->List(0), "3");
  EXPECT_EQ(f.Combo1->List(1), "17");
  EXPECT_EQ(f.Combo1->List(2), "200");
  EXPECT_EQ(f.Combo1->Text(), "3");
  EXPECT_EQ(f.Text1[0]->Text(), "3");
  // These defaults come back on every activation, not only the first one: the return test writes 7
  // into Text1[1] and then sees 1 again.
  for (TextBox* b : {f.Text1[1], f.Text1[2], f.Text5, f.Text6}) EXPECT_EQ(b->Text(), "1");
  EXPECT_EQ(f.Text3->Text(), "250");
  EXPECT_EQ(f.Text4->Text(), "5");
  EXPECT_EQ(f.Text2->Text(), "");
  EXPECT_EQ(f.StatusBar1->panel(1), "串口：COM1");
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");
  EXPECT_EQ(f.StatusBar1->panel(3), "MODBUS通讯");
  EXPECT_EQ(f.Combo2->Text(), "9600B");
  // Under MODBUS, Text5 is locked and Text1[1] can be edited; the three-phase test ties both of
  // these to option 3.
  EXPECT_TRUE(f.Text5->Locked());
  EXPECT_TRUE(f.Text1[1]->isEnabled());
  EXPECT_FALSE(f.Check2->Value());
  // Text1[3] follows Check2: when Check2 is unticked, Text1[3] is disabled and shows 0; when it is
  // ticked, Text1[3] shows 10 after a return.
  EXPECT_FALSE(f.Text1[3]->isEnabled());
  EXPECT_EQ(f.Text1[3]->Text(), "0");
  // Command2 stays disabled until the password step; the lock test sees it enabled after
  // password(f, ..., true).
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_FALSE(f.Menu2->isEnabled());
  EXPECT_FALSE(f.Menu3->isEnabled());
  EXPECT_FALSE(f.Menu10->isEnabled());
  // The two parameter windows differ: form8 polls at 100 ms and has neither Check2 nor Text1[3],
  // so code that walks form8's boxes must skip the null entries.
  EXPECT_EQ(f.Timer1.Interval(), 200);
  EXPECT_EQ(program->form8().Timer1.Interval(), 100);
  EXPECT_EQ(program->form8().Check2, nullptr);
  EXPECT_EQ(program->form8().Text1[3], nullptr);
}

TEST_F(ParamsTest, Form8TakesItsBoxesFromTheProtocol) {
  // Each option reopens the three-phase window, and Menu1_2 at the end leads to its detection
  // window, form3.
  for (int option : {1, 2, 3}) {
    ParamsForm& f = open(Model::T6534K, 1, option);
    const bool modbus = option == 3;
    EXPECT_EQ(f.Text5->Locked(), modbus) << option;
    EXPECT_EQ(f.Text6->Locked(), modbus) << option;
    EXPECT_EQ(f.Text1[1]->isEnabled(), modbus) << option;
    EXPECT_EQ(f.Text1[2]->isEnabled(), modbus) << option;
    const char* panels[] = {"ASCII通讯", "十六进制通讯", "MODBUS通讯"};
    EXPECT_EQ(f.StatusBar1->panel(3), panels[option - 1]);
    f.Menu1_2->trigger();
    EXPECT_TRUE(form3().isVisible());
  }
}

TEST_F(ParamsTest, AnEmptyListLeavesAddressOneAndRequestsSendNothing) {
  ParamsForm& f = open(Model::T6512K, 1);
  Form other(program->registry(), "Other");
  // With the found count set to zero, showing and hiding another form activates f again, and
  // activation rebuilds the list from that count: the list is empty and the address falls back to
  // 1.
  state().cModCount = 0;
  program->registry().showForm(other);
  program->registry().hideForm(other);
  EXPECT_EQ(f.Combo1->ListCount(), 0);
  EXPECT_EQ(f.Combo1->Text(), "");
  EXPECT_EQ(f.Text1[0]->Text(), "1");
  // Command4 sends nothing without an address but still locks the three request buttons, which is
  // why the Command1 click that follows does nothing.
  f.Command4->click();
  f.Command1->click();  // locked already: no click
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(f.cState, 0);
  EXPECT_FALSE(f.Command4->isEnabled()) << "the lock still runs";
}

TEST_F(ParamsTest, ComingBackKeepsTheEnergyAndAutoUploadButResetsTheRest) {
  ParamsForm& f = open(Model::T6512K, 5);
  // Ticking Check2 and writing Text7 are the two edits that must survive the return; the Text1
  // boxes and the log are reset.
  f.Check2->click();
  f.Text7->setText("1.25");
  f.Text1[0]->setText("9");
  f.Text1[1]->setText("7");
  f.Text2->setText("old log");
  Form about(program->registry(), "Dialog");
  program->registry().showForm(about);
  program->registry().hideForm(about);
  EXPECT_EQ(state().cWindow, 7);
  EXPECT_EQ(f.Text1[0]->Text(), "5");
  EXPECT_EQ(f.Text1[1]->Text(), "1");
  EXPECT_EQ(f.Text2->Text(), "");
  EXPECT_TRUE(f.Check2->Value());
  EXPECT_EQ(f.Text1[3]->Text(), "10");
  EXPECT_EQ(f.Text7->Text(), "1.25");
}

TEST_F(ParamsTest, EachRequestLocksTheThreeButtonsForOneSecond) {
  ParamsForm& f = open(Model::T6512K, 1);
  // The password step comes first, and afterwards Command2 is enabled; the lock must leave it that
  // way.
  password(f, "731562", true);
  for (CommandButton* b : {f.Command4, f.Command5, f.Command1}) {
    // t is in milliseconds, as at() expects; the buttons come back at exactly t + 1000 and not at
    // t + 999.
    const std::int64_t t = clock.nowUs() / 1000;
    b->click();
    EXPECT_FALSE(f.Command4->isEnabled());
    EXPECT_FALSE(f.Command5->isEnabled());
    EXPECT_FALSE(f.Command1->isEnabled());
    EXPECT_TRUE(f.Command2->isEnabled()) << "the lock leaves 清零 alone";
    at(t + 999);
    EXPECT_FALSE(f.Command4->isEnabled());
    at(t + 1000);
    EXPECT_TRUE(f.Command4->isEnabled());
    EXPECT_TRUE(f.Command5->isEnabled());
    EXPECT_TRUE(f.Command1->isEnabled());
    EXPECT_TRUE(f.Command2->isEnabled());
  }
}

TEST_F(ParamsTest, NavigationToTheMeasurementWindowAndBack) {
  for (Model model : {Model::T6512K, Model::T6534K}) {
    const bool single = model == Model::T6512K;
    // Two addresses are found, 1 and 4, so the list count of 2 can be followed into the
    // measurement window and back.
    ParamsForm& f = open(model, 1, 3, {1, 4});
    // form4 and form5 are cast to their common base so that both branches of the conditional have
    // one type.
    MeasureForm& measure = single ? static_cast<MeasureForm&>(program->form4())
                                  : static_cast<MeasureForm&>(program->form5());
    f.Menu4->trigger();
    EXPECT_TRUE(measure.isVisible());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(state().cWindow, single ? 4 : 5);
    EXPECT_EQ(measure.Combo1->ListCount(), 2) << "the found addresses go along";

    measure.Menu6->trigger();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(measure.isVisible());
    EXPECT_EQ(state().cWindow, single ? 7 : 8);
    EXPECT_EQ(f.Combo1->ListCount(), 2);

    DetectionForm& detection = single ? form2() : form3();
    f.Menu1_2->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(detection.isVisible());
    EXPECT_EQ(state().cWindow, single ? 2 : 3);
    // The detection window starts with no found modules: cModCount is 0, and Menu6, the way back,
    // is disabled.
    EXPECT_EQ(state().cModCount, 0) << "the detection window starts afresh";
    EXPECT_FALSE(detection.Menu6->isEnabled());
  }
}

TEST_F(ParamsTest, ClosingAlwaysAsksAndOkEndsEvenWhileLocked) {
  ParamsForm& f = open(Model::T6534K, 1);
  dialogs.answer(MsgResult::Cancel);
  f.close();
  EXPECT_TRUE(f.isVisible());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "确认退出");
  EXPECT_EQ(dialogs.shown()[0].title, "确认退出");
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Question);
  EXPECT_EQ(quits, 0);

  // Command4 locks the buttons before the second close; the Ok answer still quits and hides the
  // window.
  f.Command4->click();
  dialogs.answer(MsgResult::Ok);
  f.close();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(f.isVisible());
}

TEST_F(ParamsTest, TheLogIsEmptiedAbove20000Characters) {
  ParamsForm& f = open(Model::T6512K, 1);
  // With Check1 off, the frame adds no RX line, so 20000 characters stay 20000, which is not over
  // the limit; one more character makes 20001, and the next frame empties the log.
  f.Check1->setValue(false);
  f.Text2->setText(QString(20000, 'x'));
  inject(Hex("00"));
  EXPECT_EQ(f.Text2->length(), 20000);
  EXPECT_EQ(state().cRxReady, 0);
  f.Text2->append(std::string("y"));
  inject(Hex("00"));
  EXPECT_EQ(f.Text2->Text(), "");

  f.Check1->setValue(true);
  f.Text2->setText(QString(20001, 'x'));
  inject(Hex("00"));
  EXPECT_EQ(f.Text2->Text(), "") << "the frame's own RX line goes with it";
}

TEST_F(ParamsTest, FramesForAnotherWindowOrWithoutProtocolAreLeft) {
  ParamsForm& f = open(Model::T6534K, 1, 1);
  f.Menu1_2->trigger();
  // cOption 0 in the detection window gives the parameter window no protocol; one module is faked
  // so that Menu6 can lead back.
  form3().cOption = 0;
  state().ModAddr[0] = 1;
  state().cModCount = 1;
  form3().Menu6->setEnabled(true);
  form3().Menu6->trigger();
  EXPECT_EQ(state().cWindow, 8);
  f.Command4->click();
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_FALSE(f.Command4->isEnabled());
  // The frame is consumed and cRxReady is back at 0, yet nothing is rendered and the panel keeps
  // the ASCII text it had before.
  inject(Chars("!010006 01\r"));
  EXPECT_EQ(state().cRxReady, 0) << "taken and dropped";
  EXPECT_EQ(f.StatusBar1->panel(3), "ASCII通讯") << "an unchosen protocol leaves the panel";
}

}  // namespace
}  // namespace km52t
