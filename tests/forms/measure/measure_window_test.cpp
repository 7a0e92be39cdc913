// The measurement windows themselves: controls, activation, the acquisition
// switch, closing, the log, the menus, the range and ratio boxes, a lost line.

#include "measure_fixture.h"
#include "toolkit/form_registry.h"

namespace km52t {
namespace {

// Opened at address 26: the list shows it, the status panels show port, rate and protocol, and the
// range and ratio boxes start at 250, 5, 1 and 1.
TEST_F(MeasureTest, Form4ShowsItsControlsAndPanels) {
  MeasureForm& f = open(Model::T6512K, 26);
  EXPECT_EQ(f.windowTitle(), "T6512K——设备检测");
  EXPECT_EQ(f.Label1->text(), "T6512K 单相电参数测量模块");
  EXPECT_EQ(state().cWindow, 4);
  EXPECT_EQ(f.StatusBar1->panel(1), "串口：COM1");
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");
  EXPECT_EQ(f.StatusBar1->panel(3), "MODBUS通讯");
  EXPECT_EQ(f.Combo1->Text(), "26");
  EXPECT_EQ(f.Text3->Text(), "250");
  EXPECT_EQ(f.Text4->Text(), "5");
  EXPECT_EQ(f.Text5->Text(), "1");
  EXPECT_EQ(f.Text6->Text(), "1");
  // Range boxes and Text7 are read-only; only the ratio boxes take typing.
  EXPECT_TRUE(f.Text3->Locked() && f.Text4->Locked() && f.Text7->Locked());
  EXPECT_FALSE(f.Text5->Locked() || f.Text6->Locked());
  EXPECT_EQ(f.Command1->text(), "开始采集");
  EXPECT_TRUE(f.Check1->Value());
  int boxes = 0;
  // Text1 has null slots where a window lacks a box: nine boxes in the single-phase window, all
  // sixteen in the three-phase one.
  for (TextBox* b : f.Text1) boxes += b != nullptr;
  EXPECT_EQ(boxes, 9);
  EXPECT_EQ(f.findChild<TextBox*>("Text1(15)"), f.Text1[15]);
  EXPECT_FALSE(f.Menu2->isEnabled());
  EXPECT_FALSE(f.Menu3->isEnabled());
  EXPECT_FALSE(f.Menu4->isEnabled());
  EXPECT_TRUE(f.Menu1_2->isEnabled() && f.Menu6->isEnabled() && f.Menu4_3->isEnabled());
  // form5 is checked without being opened: its own label and its box count.
  EXPECT_EQ(form5().Label1->text(), "T6534K 三相电参数测量模块");
  int threeBoxes = 0;
  for (TextBox* b : form5().Text1) threeBoxes += b != nullptr;
  EXPECT_EQ(threeBoxes, 16);
}

TEST_F(MeasureTest, AcquisitionLocksTheBoxesTheListAndTheWayOut) {
  MeasureForm& f = open(Model::T6512K, 1);
  // Starting locks every input and both ways out, Menu1_2 and Menu6, but leaves calibration and
  // Menu5 usable.
  f.Command1->click();
  EXPECT_EQ(f.cStep, 1);
  EXPECT_EQ(f.Command1->text(), "停止采集");
  for (QWidget* w : {static_cast<QWidget*>(f.Text3), static_cast<QWidget*>(f.Text4),
                     static_cast<QWidget*>(f.Text5), static_cast<QWidget*>(f.Text6),
                     static_cast<QWidget*>(f.Combo1)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(f.Menu1_2->isEnabled());
  EXPECT_FALSE(f.Menu6->isEnabled());
  EXPECT_TRUE(f.Menu4_3->isEnabled() && f.Menu5->isEnabled());

  // Start and stop within one second: nothing goes out.
  f.Command1->click();
  // Stopping undoes all of it at once.
  EXPECT_EQ(f.cStep, 0);
  EXPECT_EQ(f.Command1->text(), "开始采集");
  EXPECT_TRUE(f.Text5->isEnabled() && f.Combo1->isEnabled() && f.Menu1_2->isEnabled());
  // Started and stopped before the first request, nothing goes out even half a second past the
  // next tick.
  at(nextTick(500));
  EXPECT_TRUE(takeWrites().empty());
}

struct StopCase {
  const char* name;
  Model model;
  int option;     // the three-phase protocol
  int restartMs;  // after the request; 0: acquisition stays off
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopBeforeTheTimeOut : public MeasureTest, public ::testing::WithParamInterface<StopCase> {};

// A stop ends the wait of the request it cut short: its time-out empties
// nothing, even once acquisition is on again.
TEST_P(StopBeforeTheTimeOut, EmptiesNoReading) {
  const StopCase& c = GetParam();
  MeasureForm& f = open(c.model, 1, c.option);
  startAndRun(f, 300);
  at(nextTick(300));
  // Every box is checked non-empty first, so a later empty box could only come from a time-out.
  auto shown = boxTexts(f);
  for (const auto& [box, text] : shown) ASSERT_NE(text, "") << box->objectName().toStdString();

  module->setFault(sim::Fault::NoAnswer);
  const std::int64_t sent = nextTick();
  at(sent + 200);
  // Two hundred ms in, the request's wait is marked; the stop clears it.
  ASSERT_EQ(state().cWait, 1);
  f.Command1->click();
  EXPECT_EQ(state().cWait, 0);
  // Restarted 300 ms after the cut-short request, or left off; either way that request's time-out
  // must not fire.
  if (c.restartMs) {
    at(sent + c.restartMs);
    f.Command1->click();
  }
  // Short of the time-out of a request sent after a restart.
  at(sent + (c.restartMs ? 900 : 2500));
  // Each box still holds what it showed before the silence.
  for (const auto& [box, text] : shown)
    EXPECT_EQ(box->Text(), text) << box->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, StopBeforeTheTimeOut,
                         ::testing::Values(StopCase{"Single", Model::T6512K, 3, 0},
                                           StopCase{"SingleRestarted", Model::T6512K, 3, 300},
                                           StopCase{"ThreeHex", Model::T6534K, 2, 0},
                                           StopCase{"ThreeHexRestarted", Model::T6534K, 2, 300}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return info.param.name;
                         });

TEST_F(MeasureTest, ClosingWhileAcquiringIsRefusedThenAsksToEnd) {
  MeasureForm& f = open(Model::T6512K, 1);
  f.Command1->click();
  // The refusal is answered with Ok and the window stays open.
  dialogs.answer(MsgResult::Ok);
  EXPECT_FALSE(f.close());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "请停止采集后，再退出！");
  EXPECT_EQ(dialogs.shown()[0].title, "KM52T");
  EXPECT_TRUE(f.isVisible());

  f.Command1->click();
  // After the stop, Cancel on the exit question keeps the window and Ok quits, counted once; the
  // question checked is dialog 2 because the cancelled one is dialog 1.
  dialogs.answer(MsgResult::Cancel);
  EXPECT_FALSE(f.close());
  dialogs.answer(MsgResult::Ok);
  f.close();
  ASSERT_EQ(dialogs.shown().size(), 3u);
  EXPECT_EQ(dialogs.shown()[2].text, "确认退出");
  EXPECT_EQ(dialogs.shown()[2].title, "确认退出");
  EXPECT_EQ(dialogs.shown()[2].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(dialogs.shown()[2].icon, MsgIcon::Question);
  EXPECT_EQ(quits, 1);
}

TEST_F(MeasureTest, ComingBackRefillsTheListAndSelectsItsFirstAddress) {
  MeasureForm& f = open(Model::T6512K, 1);
  // Two addresses in the shared list, 1 and 247, for the window to read when it is activated
  // again.
  state().ModAddr[0] = 1;
  state().ModAddr[1] = 247;
  state().cModCount = 2;
  // A window that leaves the program's state alone, as the About window does.
  Form about(program->registry(), "Dialog");
  // abouts counts how often Menu5 ran the About action; showing then hiding that window brings
  // this one back.
  int abouts = 0;
  f.setAboutAction([&] {
    ++abouts;
    program->registry().showForm(about);
  });
  f.Menu5->trigger();
  program->registry().hideForm(about);
  EXPECT_EQ(abouts, 1);
  // cWindow stays 4, so the refill comes from activation alone.
  EXPECT_EQ(state().cWindow, 4);
  ASSERT_EQ(f.Combo1->ListCount(), 2);
  EXPECT_EQ(f.Combo1->List(1), "247");
  // Choosing 247 sends the next request to address 247, its first byte.
  f.Combo1->setText("247");
  f.Command1->click();
  at(nextTick(100));
  std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0][0], 247);

  // Activation does not look at acquisition.
  program->registry().showForm(about);
  program->registry().hideForm(about);
  // Reactivation during acquisition resets the list to its first address, and the next request
  // goes to 1.
  EXPECT_EQ(f.Combo1->Text(), "1");
  at(nextTick(100));
  writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0][0], 1);
}

TEST_F(MeasureTest, AnEmptyAddressListSendsNothing) {
  MeasureForm& f = open(Model::T6512K, 1);
  // The detection windows empty the list when they are activated or start
  // a search; coming back from another window refills this one from it.
  state().cModCount = 0;
  // Any other window shown and hidden triggers the refill from the emptied list.
  Form other(program->registry(), "Dialog");
  program->registry().showForm(other);
  program->registry().hideForm(other);
  EXPECT_EQ(f.Combo1->ListCount(), 0);
  EXPECT_EQ(f.Combo1->Text(), "");
  f.Command1->click();
  EXPECT_EQ(f.cStep, 1) << "acquisition shows as running";
  at(nextTick(900));
  at(nextTick(900));
  // Nothing is sent or logged and no wait is marked, yet the step stays 1.
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(f.Text2->Text(), "");
  EXPECT_EQ(f.cStep, 1);
  EXPECT_EQ(state().cWait, 0);
}

TEST_F(MeasureTest, ThreePhaseFrequencyEmptiedUnlessHexadecimal) {
  MeasureForm& f = open(Model::T6534K, 1, 2);
  startAndRun(f, 300);
  // Hexadecimal fills Text7 with the frequency from the first answer.
  EXPECT_EQ(f.Text7->Text(), "50.0");
  f.Command1->click();
  program->registry().activate(form3());
  program->registry().activate(f);
  EXPECT_EQ(f.Text7->Text(), "50.0") << "kept with the hexadecimal protocol";
  EXPECT_EQ(f.StatusBar1->panel(3), "十六进制通讯");
  for (int option : {1, 3}) {
    f.Text7->setText("50.0");
    // For ASCII and MODBUS the window is left, the protocol chosen in form3 and the window entered
    // again through its Menu4; that entry empties Text7, set to 50.0 by hand first, and relabels
    // panel 3.
    f.Menu1_2->trigger();
    chooseProtocol(option);
    form3().Menu4->setEnabled(true);
    form3().Menu4->trigger();
    EXPECT_EQ(f.Text7->Text(), "") << option;
    EXPECT_EQ(f.StatusBar1->panel(3), option == 1 ? "ASCII通讯" : "MODBUS通讯");
  }
}

TEST_F(MeasureTest, MenusLeadBackAndToTheOtherWindows) {
  MeasureForm& f = open(Model::T6534K, 1, 3);
  Form& params = form2();  // stands in for the parameter window
  Form& calibration = program->form1();
  f.setParamsWindow(&params);
  // The hide callback lets the test see the calibration window closed when this window is left
  // through Menu1_2.
  f.setLoginAndCalibrationHide([&] { program->registry().hideForm(calibration); });
  int logins = 0;
  f.setCalibrationAction([&] { ++logins; });

  // Calibration wants the hexadecimal protocol in the three-phase window.
  dialogs.answer(MsgResult::Ok);
  f.Menu4_3->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "请采用十六进制通讯执行校准操作！");
  EXPECT_EQ(logins, 0);
  // With cOption 2 the calibration menu runs the login action instead of showing the message.
  form3().cOption = 2;
  f.Menu4_3->trigger();
  EXPECT_EQ(logins, 1);
  form4().setCalibrationAction([&] { ++logins; });
  form4().Menu4_3->trigger();
  EXPECT_EQ(logins, 2) << "the single-phase window always leads to the login";

  // Menu4_3 is disabled by hand to show that leaving by Menu6 re-enables it; the window hides
  // behind the parameter window.
  f.Menu4_3->setEnabled(false);
  f.Menu6->trigger();
  EXPECT_TRUE(params.isVisible());
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(f.Menu4_3->isEnabled());

  // Back in, with the calibration window shown, leaving by Menu1_2 hides both, re-enables Menu4_3
  // and sets cWindow to 3.
  program->registry().showForm(f);
  program->registry().showForm(calibration);
  f.Menu4_3->setEnabled(false);
  f.Menu1_2->trigger();
  EXPECT_TRUE(form3().isVisible());
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(calibration.isVisible());
  EXPECT_TRUE(f.Menu4_3->isEnabled());
  EXPECT_EQ(state().cWindow, 3);
}

TEST_F(MeasureTest, RatioBoxesCorrectWhatIsTyped) {
  MeasureForm& f = open(Model::T6512K, 1);
  // Each case replaces the whole text: too large gives 1000 in Text5 but 2000 in Text6, 1999
  // stands, and 0 or a letter fall back to 1.
  struct Case {
    TextBox* box;
    const char* typed;
    const char* shown;
  } cases[] = {
      {f.Text5, "1500", "1000"}, {f.Text6, "2500", "2000"}, {f.Text6, "1999", "1999"},
      {f.Text5, "0", "1"},       {f.Text5, "x", "1"},       {f.Text5, "12.5", "15"},
  };
  for (const Case& c : cases) {
    c.box->selectAll();
    QTest::keyClicks(c.box, c.typed);
    EXPECT_EQ(c.box->Text(), c.shown) << c.typed;
  }
  f.Text5->selectAll();
  QTest::keyClicks(f.Text5, "25");
  ASSERT_EQ(f.Text5->Text(), "25");
  QTest::keyClick(f.Text5, Qt::Key_Backspace);
  EXPECT_EQ(f.Text5->Text(), "1") << "Backspace sets the flag";
  f.Text6->selectAll();
  QTest::keyClicks(f.Text6, "30");
  f.Text6->selectAll();
  QTest::keyClick(f.Text6, Qt::Key_Delete);
  EXPECT_EQ(f.Text6->Text(), "1") << "an empty box";

  // A key in a locked range box changes nothing shown, but its flag holds.
  QTest::keyClick(f.Text3, Qt::Key_A);
  EXPECT_EQ(f.Text3->Text(), "250");
  // The flag shows in cBadKey3, and while it is set even setText leaves 250 shown.
  EXPECT_EQ(f.cBadKey3, 1);
  f.Text3->setText("400");
  EXPECT_EQ(f.Text3->Text(), "250");
}

TEST_F(MeasureTest, LogButtons) {
  MeasureForm& f = open(Model::T6512K, 1);
  startAndRun(f, 300);
  EXPECT_TRUE(f.Text2->Text().startsWith("TX: "));
  // Command3 empties the log.
  f.Command3->click();
  EXPECT_EQ(f.Text2->Text(), "");

  // Unticked: requests go out, no lines.
  f.Check1->setValue(false);
  at(nextTick(300));
  EXPECT_EQ(takeWrites().size(), 2u);
  EXPECT_EQ(f.Text2->Text(), "");
}

struct LossCase {
  const char* name;
  Model model;
  int option;  // the three-phase protocol
};

void PrintTo(const LossCase& c, std::ostream* os) {
  *os << c.name;
}

class ALostLine : public MeasureTest, public ::testing::WithParamInterface<LossCase> {
 protected:
  // Stopped means step 0, the start label back, every input enabled and both ways out usable.
  void expectStopped(MeasureForm& f) {
    EXPECT_EQ(f.cStep, 0);
    EXPECT_EQ(f.Command1->text(), "开始采集");
    for (QWidget* w : {static_cast<QWidget*>(f.Text3), static_cast<QWidget*>(f.Text4),
                       static_cast<QWidget*>(f.Text5), static_cast<QWidget*>(f.Text6),
                       static_cast<QWidget*>(f.Combo1)})
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.Menu1_2->isEnabled() && f.Menu6->isEnabled());
  }
};

// The loss stops acquisition before it is told, so that "返回" leads on to
// "串口设置" as the message asks; the readings stay, as after a stop.
TEST_P(ALostLine, StopsAcquisitionBeforeItIsToldAndKeepsTheReadings) {
  const LossCase& c = GetParam();
  MeasureForm& f = open(c.model, 1, c.option);
  startAndRun(f, 300);
  at(nextTick(300));
  auto shown = boxTexts(f);
  for (const auto& [box, text] : shown) ASSERT_NE(text, "") << box->objectName().toStdString();
  // The range and ratio boxes join the readings that must survive the loss.
  for (TextBox* b : {f.Text3, f.Text4, f.Text5, f.Text6}) shown.emplace_back(b, b->Text());

  int told = 0;
  // Checked inside the message callback, so the window must already be stopped when the message
  // appears.
  dialogs.onShown = [&](const ShownBox& box) {
    EXPECT_EQ(box.text, "串口已断开，请检查连接后重新设置串口！");
    ++told;
    expectStopped(f);
  };
  dialogs.answer(MsgResult::Ok);
  // The line is lost during acquisition: exactly one message follows and the wait is cleared.
  line->vanish();
  EXPECT_EQ(told, 1);
  dialogs.onShown = nullptr;
  EXPECT_EQ(state().cWait, 0);

  // Long after any time-out nothing has changed: still stopped, every box and the address as
  // before.
  at(nextTick(2500));
  expectStopped(f);
  for (const auto& [box, text] : shown)
    EXPECT_EQ(box->Text(), text) << box->objectName().toStdString();
  EXPECT_EQ(f.Combo1->Text(), "1");

  // Started on the lost line: told again, and acquisition stays off.
  takeWrites();
  // The log is emptied first so that any line written by the failed start would show.
  f.Command3->click();
  dialogs.answer(MsgResult::Ok);
  // A start on the lost line gives the same message and leaves acquisition off: no request, no log
  // line, no wait and no reading emptied.
  f.Command1->click();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "串口已断开，请检查连接后重新设置串口！");
  expectStopped(f);
  at(nextTick(100) + 1000);
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(f.Text2->Text(), "");
  EXPECT_EQ(state().cWait, 0);
  for (const auto& [box, text] : shown)
    EXPECT_EQ(box->Text(), text) << box->objectName().toStdString() << " was emptied";

  // Back leads to the model's detection window: form3 for T6534K, form2 otherwise.
  f.Menu1_2->trigger();  // 返回
  DetectionForm& detection = c.model == Model::T6534K ? static_cast<DetectionForm&>(form3())
                                                      : static_cast<DetectionForm&>(form2());
  ASSERT_TRUE(detection.isVisible());
  // Its port menu shows form1 with no further message.
  detection.Menu2_1->trigger();  // 串口设置
  EXPECT_TRUE(program->form1().isVisible());
  EXPECT_EQ(dialogs.shown().size(), 2u);
}

// One case per window, the three-phase one in hexadecimal.
INSTANTIATE_TEST_SUITE_P(Windows, ALostLine,
                         ::testing::Values(LossCase{"Form4", Model::T6512K, 3},
                                           LossCase{"Form5Hex", Model::T6534K, 2}),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace km52t
