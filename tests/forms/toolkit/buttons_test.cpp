/*
 * Checks the check box, option button and command button widgets under simulated mouse and
 * keyboard input. A check box raises clicked only for user input. An option button raises chosen
 * whenever it becomes the checked one, by program or by user, and not otherwise. A disabled
 * command button takes no click. Each test parents its controls to a shown top-level widget so
 * that QTest events reach them.
 */
#include <gmock/gmock.h>

#include <QTest>
#include <QWidget>

#include "toolkit/check_box.h"
#include "toolkit/command_button.h"
#include "toolkit/option_button.h"

namespace km52t {
namespace {

// setValue changes the state without raising clicked. The mouse click and the space key each
// toggle the box and each raise clicked, giving two in all.
TEST(CheckBox, UserTicksAndUnticksRaiseClicksProgramValueDoesNot) {
  QWidget w;
  auto* box = new CheckBox("Check1", "显示报文", &w);
  w.show();
  int clicks = 0;
  QObject::connect(box, &QCheckBox::clicked, box, [&] { ++clicks; });
  box->setValue(true);
  box->setValue(false);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->Value());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_FALSE(box->Value());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(box->text(), "显示报文");
}

// However a button becomes the checked one, it says so once; the button it
// replaces, and a button chosen again, say nothing.
TEST(OptionButton, EveryWayOfChoosingRaisesChosen) {
  QWidget frame;
  auto* o1 = new OptionButton("Option1", "ASCII码通讯", &frame);
  auto* o2 = new OptionButton("Option2", "十六进制通讯", &frame);
  o2->move(0, 30);  // the arrow keys move by place
  frame.show();
  EXPECT_FALSE(o1->Value());
  EXPECT_FALSE(o2->Value());
  int chosen1 = 0, chosen2 = 0;
  QObject::connect(o1, &OptionButton::chosen, o1, [&] { ++chosen1; });
  QObject::connect(o2, &OptionButton::chosen, o2, [&] { ++chosen2; });

  // Choosing by program also raises chosen, unlike the check box's clicked.
  o1->setValue(true);
  EXPECT_EQ(chosen1, 1);
  QTest::mouseClick(o2, Qt::LeftButton);
  EXPECT_TRUE(o2->Value());
  EXPECT_FALSE(o1->Value());
  EXPECT_EQ(chosen2, 1);
  o2->click();
  EXPECT_EQ(chosen2, 1);
  // toggle on the unchecked o1 checks it, a third way of choosing besides setValue and a click,
  // and unchecks o2.
  o1->toggle();
  EXPECT_TRUE(o1->Value());
  EXPECT_EQ(chosen1, 2);
  // Key presses only reach the focused button in an active window, so the test waits for
  // activation before pressing Down.
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  o1->setFocus();
  // Down moves the check to o2, placed below o1. o2 gets its second chosen, while o1, now
  // unchecked, stays at 2.
  QTest::keyClick(o1, Qt::Key_Down);
  EXPECT_TRUE(o2->Value());
  EXPECT_EQ(chosen2, 2);
  EXPECT_EQ(chosen1, 2);
}

TEST(CommandButton, DisabledButtonTakesNoClick) {
  QWidget w;
  auto* b = new CommandButton("Command1", "开始搜索", &w);
  w.show();
  int clicks = 0;
  QObject::connect(b, &QPushButton::clicked, b, [&] { ++clicks; });
  QTest::mouseClick(b, Qt::LeftButton);
  b->setEnabled(false);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->objectName(), "Command1");
}

}  // namespace
}  // namespace km52t
