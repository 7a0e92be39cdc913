// The operator login: the exact comparison, the wrong password, the keys,
// the boxes after Cancel and after the close box, and no login left up over
// a window it was not asked from.

#include <QTest>

#include "calib_fixture.h"

namespace km52t {
namespace {

const QString kUser = QString::fromStdString(Settings().operatorUser);
const QString kPassword = QStringLiteral("Gorbyxtine");

TEST_F(CalibTest, AUserNameThatIsNotExactlyTheOperatorsDoesNothing) {
  for (const QString& user :
       {kUser.toUpper(), QStringLiteral(" ") + kUser, kUser + " ", QString()}) {
    frmLogin& login = typeLogin(user, kPassword);
    login.cmdOK->click();
    EXPECT_TRUE(login.isVisible()) << user.toStdString();
    EXPECT_EQ(calib().calibration(), nullptr) << user.toStdString();
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(CalibTest, AWrongPasswordIsToldAndSelectedForRetyping) {
  for (const QString& password : {QString(), kPassword.toLower(), kPassword + " "}) {
    frmLogin& login = typeLogin(kUser, password);
    dialogs.answer(MsgResult::Ok);
    login.cmdOK->click();
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().back().text, "输入密码错误，请重新输入");
    EXPECT_EQ(dialogs.shown().back().title, "密码错误");
    EXPECT_EQ(dialogs.shown().back().buttons, MsgButtons::Ok);
    EXPECT_EQ(login.focusWidget(), login.txtPassword);
    EXPECT_EQ(login.txtPassword->selectedText(), password);
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(calib().calibration(), nullptr);
  }
}

TEST_F(CalibTest, TheRightLoginOpensTheCalibrationWindow) {
  frmLogin& login = typeLogin(kUser, kPassword);
  EXPECT_EQ(login.windowTitle(), "操作员登陆");
  EXPECT_EQ(login.txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(state().cWindow, 5);
  login.cmdOK->click();
  ASSERT_NE(calib().calibration(), nullptr);
  EXPECT_TRUE(calib().calibration()->isVisible());
  EXPECT_FALSE(login.isVisible());
  EXPECT_FALSE(threePhaseEntryEnabled());
  EXPECT_EQ(state().cWindow, 5);

  // The single-phase entry stays enabled: passing the login again while the
  // calibration window is up only brings that window to the front.
  Form6* first = calib().calibration();
  frmLogin& again = typeLogin(kUser, kPassword, &form4());
  ASSERT_TRUE(again.isVisible());
  again.cmdOK->click();
  EXPECT_FALSE(again.isVisible());
  EXPECT_EQ(calib().calibration(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(program->registry().activeForm(), first);
}

TEST_F(CalibTest, EnterIsOkAndEscIsCancelInEitherBox) {
  frmLogin& login = typeLogin(kUser, QStringLiteral("wrong"));
  dialogs.answer(MsgResult::Ok);
  QTest::keyClick(login.txtUserName, Qt::Key_Return);
  EXPECT_EQ(dialogs.shown().size(), 1u);
  dialogs.answer(MsgResult::Ok);
  QTest::keyClick(login.txtPassword, Qt::Key_Enter);
  EXPECT_EQ(dialogs.shown().size(), 2u);

  QTest::keyClick(login.txtPassword, Qt::Key_Escape);
  EXPECT_FALSE(login.isVisible());
  measure.Menu4_3->trigger();
  QTest::keyClick(login.txtUserName, Qt::Key_Escape);
  EXPECT_FALSE(login.isVisible());

  measure.Menu4_3->trigger();
  login.txtPassword->setText(kPassword);
  QTest::keyClick(login.txtPassword, Qt::Key_Return);
  EXPECT_NE(calib().calibration(), nullptr);
}

TEST_F(CalibTest, CancelKeepsTheBoxesTheCloseBoxEmptiesThem) {
  frmLogin& login = typeLogin(kUser, QStringLiteral("half"));
  login.cmdCancel->click();
  EXPECT_FALSE(login.isVisible());
  measure.Menu4_3->trigger();
  EXPECT_EQ(calib().login(), &login);
  EXPECT_EQ(login.txtUserName->Text(), kUser);
  EXPECT_EQ(login.txtPassword->Text(), "half");

  login.close();
  EXPECT_EQ(calib().login(), nullptr);
  measure.Menu4_3->trigger();
  ASSERT_NE(calib().login(), nullptr);
  EXPECT_EQ(calib().login()->txtUserName->Text(), "");
  EXPECT_EQ(calib().login()->txtPassword->Text(), "");
}

TEST_F(CalibTest, TheThreePhaseWindowCalibratesOnlyOverTheHexadecimalProtocol) {
  for (std::uint8_t option : {1, 3}) {
    form3().cOption = option;
    dialogs.answer(MsgResult::Ok);
    measure.Menu4_3->trigger();
    EXPECT_EQ(dialogs.shown().back().text, "请采用十六进制通讯执行校准操作！");
    EXPECT_EQ(calib().login(), nullptr);
  }
  form3().cOption = 2;
  measure.Menu4_3->trigger();
  ASSERT_NE(calib().login(), nullptr);
  EXPECT_TRUE(calib().login()->isVisible());
}

// Leaving the measurement window hides the login with it; it keeps what was
// typed and shows again over the window that asks for it.
TEST_F(CalibTest, LeavingTheMeasurementWindowHidesTheLoginAndKeepsItsBoxes) {
  struct Window {
    MeasureForm& measure;
    ParamsForm& params;
    DetectionForm& detection;
  } windows[] = {{measure, program->form8(), form3()}, {form4(), program->form7(), form2()}};
  for (const Window& w : windows) {
    SCOPED_TRACE(w.measure.objectName().toStdString());
    program->registry().showForm(w.measure);
    frmLogin& login = typeLogin(kUser, QStringLiteral("half"), &w.measure);
    ASSERT_TRUE(login.isVisible());

    w.measure.Menu6->trigger();  // 参数设置
    EXPECT_TRUE(w.params.isVisible());
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(calib().login(), &login) << "hidden, not discarded";

    w.params.Menu4->trigger();  // 设备检测
    w.measure.Menu4_3->trigger();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.txtUserName->Text(), kUser);
    EXPECT_EQ(login.txtPassword->Text(), "half");

    w.measure.Menu1_2->trigger();  // 返回
    EXPECT_TRUE(w.detection.isVisible());
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(calib().login(), &login);
    program->registry().hideForm(w.detection);
  }
}

// A login asked for over the single-phase window, left behind by "返回", must
// not open calibration later over a three-phase window on the ASCII protocol.
TEST_F(CalibTest, ALoginLeftBehindCannotOpenCalibrationOverAnotherWindow) {
  sim::Module three(Model::T6534K, 2, 9600);
  onLine->addModule(three);
  program->registry().hideForm(measure);
  program->registry().showForm(form4());
  frmLogin& login = typeLogin(kUser, kPassword, &form4());
  form4().Menu1_2->trigger();  // 返回
  form2().Menu3_2->trigger();  // 设备型号 T6534K
  chooseProtocol(1);
  form3().Text1->setText("2");
  form3().Text2->setText("2");
  form3().Command1->click();
  clock.advance(3000);
  ASSERT_EQ(state().cModCount, 1);
  form3().Menu4->trigger();  // 设备检测
  ASSERT_TRUE(form5().isVisible());
  EXPECT_EQ(state().cWindow, 5);
  EXPECT_FALSE(login.isVisible());

  // The operator presses OK on whatever is left of the login on screen.
  if (login.cmdOK->isVisible()) login.cmdOK->click();
  EXPECT_EQ(calib().calibration(), nullptr);
  EXPECT_TRUE(threePhaseEntryEnabled());
}

}  // namespace
}  // namespace km52t
