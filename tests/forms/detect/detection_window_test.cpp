// The detection windows themselves: start states, activation, navigation,
// the model warning and leaving the program.

#include <QAccessible>
#include <QTest>

#include "detection_fixture.h"
#include "link/ascii_frames.h"
#include "toolkit/form_registry.h"

namespace km52t {
namespace {

// Tests the address-detection windows: form2 for the T6512K and form3 for the T6534K. The
// fixture's connect opens a port and shows the model's window. Each test then triggers menus,
// buttons or a close, and checks three things: the program state shared across windows (cWindow,
// cPortOpen, cModCount, ModelText), the window's controls, and the message boxes recorded by
// dialogs. Time moves only through at(), so delayed work such as the 200 ms model warning is
// checked on both sides of its deadline. Each dialogs.answer reply is queued before the action
// whose box consumes it.
TEST_F(DetectionTest, Form3StartsUnchosenWithThePortInItsPanels) {
  line->addPath("/dev/ttyS2");
  // Status bar panel 1 takes the port name from the set-up window's Combo1, so COM3 here appears
  // below even though the added path is /dev/ttyS2.
  program->form1().Combo1->setText("COM3");
  connect(Model::T6534K, 1, 9600);
  DetectionForm& f = form3();
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(program->form1().isVisible());
  EXPECT_EQ(f.windowTitle(), "T6534K——地址检测");
  EXPECT_EQ(state().cWindow, 3);
  EXPECT_EQ(f.StatusBar1->panel(1), "串口：COM3");
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");
  EXPECT_EQ(f.StatusBar1->panel(3), "");
  EXPECT_EQ(f.StatusBar1->panel(4), QString::fromStdString(Settings().makerName));
  // cOption 0 means no protocol button is checked yet, which is why none of the three option
  // values is true.
  EXPECT_EQ(f.cOption, 0);
  EXPECT_FALSE(f.Option1->Value() || f.Option2->Value() || f.Option3->Value());
  EXPECT_TRUE(f.Command1->isEnabled());
  EXPECT_TRUE(f.Command3->isEnabled());
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_FALSE(f.Menu4->isEnabled());
  EXPECT_FALSE(f.Menu6->isEnabled());
  EXPECT_FALSE(f.Menu3_2->isEnabled());
  EXPECT_TRUE(f.Menu3_1->isEnabled());
  EXPECT_EQ(f.Menu4->objectName(), "Menu4_2");
  // ComSettings is built from the connect baud of 9600 followed by n,8,1.
  EXPECT_EQ(state().ComSettings, "9600,n,8,1");
}

TEST_F(DetectionTest, ProtocolChoiceSurvivesASwitchToTheOtherModel) {
  connect(Model::T6534K, 1, 9600);
  // Protocol 2 is hexadecimal (1 ASCII, 3 MODBUS), and panel 3 names it.
  chooseProtocol(2);
  EXPECT_EQ(form3().cOption, 2);
  EXPECT_EQ(form3().StatusBar1->panel(3), "十六进制通讯");
  form3().Text3->setText("kept");

  // Menu3_1 swaps to the single-phase window, whose cOption is always MODBUS (3), shown both in
  // panel 3 and in Label7.
  form3().Menu3_1->trigger();
  EXPECT_TRUE(form2().isVisible());
  EXPECT_FALSE(form3().isVisible());
  EXPECT_EQ(state().cWindow, 2);
  EXPECT_EQ(form2().cOption, 3);
  EXPECT_EQ(form2().StatusBar1->panel(3), "MODBUS通讯");
  EXPECT_EQ(form2().Label7->text(), "MODBUS通讯");

  // Swapping back must not reset form3: its cOption of 2 and the text left in Text3 both survive,
  // and the port is never reopened.
  form2().Menu3_2->trigger();
  EXPECT_EQ(state().cWindow, 3);
  EXPECT_EQ(form3().cOption, 2);
  EXPECT_EQ(form3().Text3->Text(), "kept");
  EXPECT_TRUE(line->isOpen()) << "the port stays open across the switch";
}

// The protocol is the checked button's, however it came to be checked: a
// screen reader's toggle action or the arrow keys, not only a click.
TEST_F(DetectionTest, TheProtocolFollowsTheCheckedButtonHoweverItWasChecked) {
  // The address is 9, yet the query below expects the broadcast ReadModel(0x00) frame, not one
  // addressed to 9.
  connect(Model::T6534K, 9, 9600);
  DetectionForm& f = form3();
  QAccessibleInterface* option2 = QAccessible::queryAccessibleInterface(f.Option2);
  ASSERT_NE(option2, nullptr);
  ASSERT_NE(option2->actionInterface(), nullptr);
  option2->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_TRUE(f.Option2->Value());
  EXPECT_EQ(f.cOption, 2);
  EXPECT_EQ(f.StatusBar1->panel(3), "十六进制通讯");

  f.activateWindow();
  // Key events only reach a window that is active, so the arrow key waits for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.Option2->setFocus();
  // Down moves the exclusive check from Option2 to Option3, and cOption follows to 3 without any
  // click.
  QTest::keyClick(f.Option2, Qt::Key_Down);
  ASSERT_TRUE(f.Option3->Value());
  EXPECT_EQ(f.cOption, 3);
  EXPECT_EQ(f.StatusBar1->panel(3), "MODBUS通讯");

  // The query then speaks the protocol shown.
  f.Option1->toggle();
  ASSERT_TRUE(f.Option1->Value());
  EXPECT_EQ(f.cOption, 1);
  f.Command3->click();
  // Exactly one frame is written, so the query sends a single broadcast in the protocol checked at
  // the moment of the click.
  ASSERT_EQ(line->written().size(), 1u);
  EXPECT_EQ(line->written()[0].bytes, ascii::ReadModel(0x00)) << "the ASCII broadcast";

  // Under the running query the buttons take no toggle.
  option2->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(f.Option1->Value());
  EXPECT_EQ(f.cOption, 1);
}

TEST_F(DetectionTest, PortSetupMenuClosesThePortAndShowsTheDefaultsAgain) {
  line->addPath("/dev/ttyS2");
  program->form1().Combo1->setText("COM3");
  // The fourth argument is the set-up window's baud text. 19200B is passed to show that Menu2_1
  // restores the 9600B default instead.
  connect(Model::T6534K, 1, 9600, "19200B");
  form3().Menu2_1->trigger();
  EXPECT_FALSE(line->isOpen());
  EXPECT_EQ(state().cPortOpen, 0);
  EXPECT_EQ(state().cWindow, 1);
  EXPECT_FALSE(form3().isVisible());
  EXPECT_TRUE(program->form1().isVisible());
  // After Menu2_1, form1 shows COM1, 9600B and T6512K, not the COM3 and 19200B chosen before.
  EXPECT_EQ(program->form1().Combo1->Text(), "COM1");
  EXPECT_EQ(program->form1().Combo2->Text(), "9600B");
  EXPECT_EQ(program->form1().Combo3->Text(), "T6512K");

  // Connecting again with those defaults opens form2, because the model combo is now T6512K.
  program->form1().Command2->click();
  EXPECT_TRUE(form2().isVisible());
  EXPECT_EQ(form2().StatusBar1->panel(2), "波特率：9600B");
}

TEST_F(DetectionTest, ActivationEmptiesTheListButKeepsTheDeviceMenus) {
  connect(Model::T6512K, 1, 9600);
  form2().Command3->click();  // broadcast query finds the module
  // The search is given 3000 ms to find the module at address 1.
  at(3000);
  ASSERT_EQ(state().cModCount, 1);
  ASSERT_TRUE(form2().Menu4->isEnabled());

  // Showing and hiding another registered form reactivates form2. Activation clears Text4 and
  // cModCount but leaves Menu4 and Menu6 enabled.
  Form other(program->registry(), "Other");
  program->registry().showForm(other);
  program->registry().hideForm(other);  // back to Form2, as from the About window
  EXPECT_EQ(state().cWindow, 2);
  EXPECT_EQ(form2().Text4->Text(), "");
  EXPECT_EQ(state().cModCount, 0);
  EXPECT_TRUE(form2().Menu4->isEnabled());
  EXPECT_TRUE(form2().Menu6->isEnabled());
}

TEST_F(DetectionTest, DeviceMenuWarnsAboutAnotherModel200msLater) {
  struct Case {
    const char* modelText;
    bool warns;
  };
  // Only the exact text 6512 passes form2's model check. The empty string, a partial 655, a
  // malformed 65x2 and the other model 6534 all warn.
  for (const Case& c : {Case{"6534", true}, Case{"6512", false}, Case{"", true}, Case{"655", true},
                        Case{"65x2", true}}) {
    Form measure(program->registry(), "Form4");
    // The first device window is the one Menu4 opens, so each case gets a fresh measure form.
    form2().setDeviceWindows(&measure, nullptr);
    // The trigger below hides form2, so each pass shows it again first.
    program->registry().showForm(form2());
    form2().Menu4->setEnabled(true);
    state().ModelText = c.modelText;
    // A reply is queued only for cases that raise a box, so no stray answer carries into the next
    // case.
    if (c.warns) dialogs.answer(MsgResult::Ok);
    const std::size_t before = dialogs.shown().size();
    const std::int64_t clicked = clock.nowUs() / 1000;

    form2().Menu4->trigger();
    EXPECT_TRUE(measure.isVisible());
    EXPECT_FALSE(form2().isVisible());
    EXPECT_FALSE(form2().Menu4->isEnabled());
    EXPECT_FALSE(form2().Menu6->isEnabled());
    // At 199 ms after the click no box has appeared yet, and at 200 ms exactly one has.
    at(clicked + 199);
    EXPECT_EQ(dialogs.shown().size(), before) << c.modelText;
    at(clicked + 200);
    ASSERT_EQ(dialogs.shown().size(), before + (c.warns ? 1 : 0)) << c.modelText;
    if (c.warns) {
      EXPECT_EQ(dialogs.shown().back().text, "警告！若连接的模块非T6512K，则有可能通讯不正常。");
      EXPECT_EQ(dialogs.shown().back().title, "KM52T");
      EXPECT_EQ(dialogs.shown().back().icon, MsgIcon::None);
    }
    EXPECT_TRUE(measure.isVisible()) << "the warning only informs";
    // Still a single box by 2000 ms shows the warning is raised only once per trigger.
    at(clicked + 2000);
    EXPECT_EQ(dialogs.shown().size(), before + (c.warns ? 1 : 0)) << "one warning";
    program->registry().hideForm(measure);
  }
}

TEST_F(DetectionTest, Form3WarnsUnlessTheModelIs6534) {
  connect(Model::T6534K, 1, 9600);
  Form params(program->registry(), "Form8");
  // Menu6 opens the second device window, here params.
  form3().setDeviceWindows(nullptr, &params);
  form3().Menu6->setEnabled(true);
  // Form3 checks for 6534, so 6512 warns, and the text names T6534K.
  state().ModelText = "6512";
  dialogs.answer(MsgResult::Ok);
  form3().Menu6->trigger();
  at(clock.nowUs() / 1000 + 200);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "警告！若连接的模块非T6534K，则有可能通讯不正常。");
}

TEST_F(DetectionTest, ExitMenuAndCloseBoxAskDifferentQuestions) {
  connect(Model::T6512K, 1, 9600);
  dialogs.answer(MsgResult::Cancel);
  // The exit menu asks an OK/Cancel question. Cancel leaves quits at 0.
  form2().Menu1_1->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "确定要退出？");
  EXPECT_EQ(dialogs.shown()[0].title, "确认退出");
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(quits, 0);

  dialogs.answer(MsgResult::Cancel);
  // The close box asks with a different text and title and a Question icon. Cancel keeps the
  // window open.
  form2().close();
  EXPECT_EQ(dialogs.shown()[1].text, "确认退出");
  EXPECT_EQ(dialogs.shown()[1].icon, MsgIcon::Question);
  EXPECT_TRUE(form2().isVisible());

  dialogs.answer(MsgResult::Ok);
  form2().Menu1_1->trigger();
  EXPECT_EQ(quits, 1);
}

TEST_F(DetectionTest, CloseIsRefusedWhileASearchRuns) {
  connect(Model::T6512K, 1, 9600);
  // Command1 starts a search and sets cRun to 1.
  form2().Command1->click();
  dialogs.answer(MsgResult::Ok);
  // While cRun is set, closing shows an OK-only refusal instead of the exit question, and the
  // window stays.
  form2().close();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "请停止搜索后，再退出！");
  EXPECT_EQ(dialogs.shown()[0].title, "KM52T");
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::Ok);
  EXPECT_TRUE(form2().isVisible());
  EXPECT_EQ(form2().cRun, 1);

  // Command2 stops the search, so the next close reaches the normal exit question.
  form2().Command2->click();
  dialogs.answer(MsgResult::Cancel);
  form2().close();
  EXPECT_EQ(dialogs.shown()[1].text, "确认退出");
}

}  // namespace
}  // namespace km52t
