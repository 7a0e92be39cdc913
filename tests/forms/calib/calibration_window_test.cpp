// The calibration window: the frame of every button, the box rules and the
// refusal of unusable values, closing and coming back.

#include <QTest>

#include "calib_fixture.h"

namespace km52t {
namespace {

// Prepends the fixed four-byte prefix of every calibration frame to the tail bytes.
Bytes Frame(std::initializer_list<std::uint8_t> tail) {
  Bytes f{0x61, 0x6C, 0x69, 0x00};
  for (std::uint8_t b : tail) f.push_back(b);
  return f;
}

TEST_F(CalibTest, EveryPlainButtonWritesItsFrameInOnePiece) {
  Form6& f = openCalibration();
  const std::pair<CommandButton*, std::uint8_t> buttons[] = {
      {f.Command8, 0x00},  {f.Command2, 0x01},  {f.Command3, 0x02},  {f.Command4, 0x03},
      {f.Command5, 0x04},  {f.Command6, 0x05},  {f.Command7, 0x06},  {f.Command12, 0x07},
      {f.Command13, 0x0C}, {f.Command16, 0x0D}, {f.Command14, 0x10}, {f.Command15, 0x11},
      {f.Command9, 0xFE},  {f.Command10, 0xFF},
  };
  // Drops the writes made before the first button, such as during login.
  takeWrites();
  for (const auto& [button, code] : buttons) {
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one write per click: the frame is never split.
    EXPECT_EQ(takeWrites(), std::vector<Bytes>{Frame({code})}) << button->text().toStdString();
    // The module side must parse the same frame.
    EXPECT_EQ(heard(), std::vector<Bytes>{Frame({code})}) << button->text().toStdString();
  }
  EXPECT_EQ(f.Command16->text(), "复  位");
  EXPECT_EQ(f.Command10->text(), "初始化电流通道");
  // Nothing holds a second click back.
  f.Command16->click();
  f.Command16->click();
  // Two identical frames, one per click.
  EXPECT_EQ(heard(), (std::vector<Bytes>{Frame({0x0D}), Frame({0x0D})}));
  // No line in any log, and the measurement window keeps its number.
  EXPECT_EQ(measure.Text2->Text(), "");
  // cWindow stays at the three-phase measurement window.
  EXPECT_EQ(state().cWindow, 5);
}

TEST_F(CalibTest, PhaseAndPowerCarryTheChannelAndTheValue) {
  Form6& f = openCalibration();
  struct Case {
    const char* value;
    const char* channel;
    bool power;
    Bytes frame;  // empty: nothing is sent
  };
  // Phase frames are code, channel byte and one value byte: 200 → 0xC8. Power frames carry the
  // value in three bytes, high first: 100000 → 0x01 0x86 0xA0, and 16777215 is the three-byte
  // maximum. Refused: 256 for a byte, 16777216 (2^24), signs, decimals, exponents, letters,
  // full-width digits and overflow.
  const Case cases[] = {
      {"200", "3", false, Frame({0x0B, 0x03, 0xC8})},
      {"255", "255", false, Frame({0x0B, 0xFF, 0xFF})},
      {"0", "0", false, Frame({0x0B, 0x00, 0x00})},
      {"256", "3", false, {}},
      {"200", "256", false, {}},
      {"100000", "1", true, Frame({0x0E, 0x01, 0x01, 0x86, 0xA0})},
      {"16777215", "1", true, Frame({0x0E, 0x01, 0xFF, 0xFF, 0xFF})},
      {"0", "0", true, Frame({0x0E, 0x00, 0x00, 0x00, 0x00})},
      {"16777216", "1", true, {}},
      {"-1", "1", true, {}},
      {"100", "-1", true, {}},
      {"1.5", "1", true, {}},
      {"100.0", "1", false, {}},
      {"1e3", "1", true, {}},
      {"abc", "1", true, {}},
      {"100", "１", true, {}},
      {"99999999999999999999999", "1", true, {}},
  };
  takeWrites();
  for (const Case& c : cases) {
    f.Text1->setText(c.value);
    f.Text2->setText(c.channel);
    (c.power ? f.Command17 : f.Command11)->click();
    const std::string what = std::string(c.value) + " / " + c.channel;
    // A refusal writes nothing and leaves its reason in Label4.
    if (c.frame.empty()) {
      EXPECT_TRUE(takeWrites().empty()) << what;
      EXPECT_FALSE(f.Label4->text().isEmpty()) << what;
    } else {
      EXPECT_EQ(takeWrites(), std::vector<Bytes>{c.frame}) << what;
      // A successful send clears the message.
      EXPECT_EQ(f.Label4->text(), "") << what;
    }
  }
  // The channel goes first on the line, as the module reads it.
  EXPECT_EQ(heard().front(), Frame({0x0B, 0x03, 0xC8}));
}

TEST_F(CalibTest, ARefusedBoxIsMarkedUntilItChanges) {
  Form6& f = openCalibration();
  f.Text1->setText("16777216");
  f.Text2->setText("7");
  f.Command17->click();
  EXPECT_EQ(f.Label4->text(), "校准数值应为0到16777215的整数，未发送");
  EXPECT_TRUE(f.Text1->property("wrong").toBool());
  // Only the box at fault gets the wrong mark.
  EXPECT_FALSE(f.Text2->property("wrong").toBool());
  EXPECT_TRUE(dialogs.shown().empty()) << "no box pops up";

  f.Text2->setText("x");
  f.Command11->click();
  EXPECT_EQ(f.Label4->text(), "校准通道应为0到255的整数，未发送");
  EXPECT_TRUE(f.Text2->property("wrong").toBool());

  // Fixing a box clears its mark at once, before any click.
  f.Text2->setText("7");
  EXPECT_FALSE(f.Text2->property("wrong").toBool());
  EXPECT_FALSE(f.Label4->text().isEmpty()) << "the value box is still wrong";
  f.Text1->setText("16777215");
  // The message goes only when both boxes hold usable values.
  EXPECT_EQ(f.Label4->text(), "");
  f.Command17->click();
  EXPECT_EQ(heard(), std::vector<Bytes>{Frame({0x0E, 0x07, 0xFF, 0xFF, 0xFF})});
}

TEST_F(CalibTest, AnEmptiedBoxHoldsZeroAtOnce) {
  Form6& f = openCalibration();
  EXPECT_EQ(f.Text1->Text(), "0");
  EXPECT_EQ(f.Text2->Text(), "0");
  f.Text1->setText("12");
  f.Text1->selectAll();
  // Backspace on the whole selection empties the box, which turns back to "0" at once.
  QTest::keyClick(f.Text1, Qt::Key_Backspace);
  EXPECT_EQ(f.Text1->Text(), "0");
  f.Text2->setText("");
  EXPECT_EQ(f.Text2->Text(), "0");
  EXPECT_EQ(f.Text1->alignment(), Qt::AlignCenter);
}

TEST_F(CalibTest, CloseButtonKeepsTheBoxesTheCloseBoxStartsAfresh) {
  Form6& f = openCalibration();
  // The three-phase entry stays disabled while calibration is shown.
  EXPECT_FALSE(threePhaseEntryEnabled());
  EXPECT_EQ(f.windowTitle(), "模块校准");
  EXPECT_EQ(f.size(), QSize(330, 601));
  f.Text1->setText("42");
  // Command1 only hides the window, so the instance and its boxes stay.
  f.Command1->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(threePhaseEntryEnabled());

  Form6& again = openCalibration();
  EXPECT_EQ(&again, &f);
  EXPECT_EQ(again.Text1->Text(), "42");
  EXPECT_FALSE(threePhaseEntryEnabled());

  // The close box discards the window, so the next login builds a fresh one with zeroed boxes.
  again.close();
  EXPECT_TRUE(threePhaseEntryEnabled());
  EXPECT_EQ(calib().calibration(), nullptr);
  Form6& fresh = openCalibration();
  EXPECT_EQ(fresh.Text1->Text(), "0");
  EXPECT_EQ(fresh.Text2->Text(), "0");
}

TEST_F(CalibTest, LeavingTheMeasurementWindowHidesTheCalibrationWindow) {
  Form6& f = openCalibration();
  EXPECT_FALSE(threePhaseEntryEnabled());
  measure.Menu1_2->trigger();  // 返回
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(form3().isVisible());
  EXPECT_TRUE(threePhaseEntryEnabled());
  EXPECT_EQ(state().cWindow, 3);
}

TEST_F(CalibTest, TheParameterWindowHidesTheCalibrationWindow) {
  Form6& f = openCalibration();
  measure.Menu6->trigger();  // 参数设置
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(program->form8().isVisible());
  EXPECT_TRUE(threePhaseEntryEnabled());
  EXPECT_EQ(state().cWindow, 8);
}

TEST_F(CalibTest, OpenedFromTheSinglePhaseWindowTheThreePhaseEntryComesBackOnClose) {
  // Opened from the single-phase window, whose own entry stays enabled while the three-phase one
  // is disabled.
  Form6& f = openCalibration(&form4());
  EXPECT_TRUE(form4().Menu4_3->isEnabled());
  EXPECT_FALSE(threePhaseEntryEnabled());
  // The single-phase entry leads to the login again while calibration is up.
  form4().Menu4_3->trigger();
  // The login shows again even though calibration is open.
  EXPECT_TRUE(calib().login()->isVisible());
  calib().login()->cmdCancel->click();
  f.close();
  EXPECT_TRUE(threePhaseEntryEnabled());
}

// Every send on the lost line tells it again, before the boxes are looked at.
TEST_F(CalibTest, ASendOnTheLostLineTellsItAgainAndSendsNothing) {
  Form6& f = openCalibration();
  takeWrites();
  // The first queued answer dismisses the box for the loss itself.
  dialogs.answer(MsgResult::Ok);  // the loss itself
  line->vanish();
  ASSERT_TRUE(program->form1().MSComm1.LineLost());
  f.Text1->setText("16777216");  // a value too large for either valued frame
  for (CommandButton* b : {f.Command16, f.Command11, f.Command17}) {
    // One answer is queued for each box a send raises.
    dialogs.answer(MsgResult::Ok);
    b->click();
  }
  // Four boxes: one for the loss, then one for each of the three sends.
  ASSERT_EQ(dialogs.shown().size(), 4u);
  for (const ShownBox& box : dialogs.shown())
    EXPECT_EQ(box.text, "串口已断开，请检查连接后重新设置串口！");
  EXPECT_EQ(f.Label4->text(), "") << "the boxes were not looked at";
  // The check passes whether the property was never set or is false.
  EXPECT_NE(f.Text1->property("wrong"), true);
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_TRUE(heard().empty());
}

}  // namespace
}  // namespace km52t
