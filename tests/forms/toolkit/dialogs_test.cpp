/*
 * Tests two implementations of the dialog interface. ScriptedDialogs answers message and input
 * boxes from answers queued beforehand in the order the boxes will ask, records every box shown,
 * and reports mismatches through a failure callback rather than failing the test. QtDialogs puts
 * up real modal QMessageBox and QInputDialog boxes. For those, whenBoxIsUp queues a zero-delay
 * timer before the blocking call; the timer fires inside the box's own modal event loop and plays
 * the user by reading the box and pressing a button or accepting it.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/form_registry.h"
#include "toolkit/qt_dialogs.h"
#include "toolkit/scripted_dialogs.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The failures a script reports, collected instead of failing this test.
struct Failures {
  // Failure messages in the order they were reported; tests match them by index.
  std::vector<std::string> seen;
  // The callback captures this, so the Failures must outlive the ScriptedDialogs holding it. Each
  // test declares failures first, so it is destroyed last.
  ScriptedDialogs::Failure sink() {
    return [this](const std::string& why) { seen.push_back(why); };
  }
};

TEST(ScriptedDialogs, RecordsEveryBoxAndAnswersInScriptOrder) {
  Failures failures;
  {
    // Destroyed at the closing brace, before the final check, so anything reported when the script
    // ends lands in failures.seen.
    ScriptedDialogs dialogs(failures.sink());
    // Queued in the order the boxes below ask: Cancel for the first message box, the text for the
    // input box, and Ok for the last message box.
    dialogs.answer(MsgResult::Cancel);
    dialogs.answerInput("secret");
    dialogs.answer(MsgResult::Ok);
    EXPECT_EQ(dialogs.messageBox("确认退出", "确认退出", MsgButtons::OkCancel, MsgIcon::Question),
              MsgResult::Cancel);
    EXPECT_EQ(dialogs.inputBox("请输入操作密码：", "操作密码输入", ""), "secret");
    // Only the text is given, so the record holds the defaults checked on shown()[2]: title KM52T,
    // the OK button alone and no icon.
    EXPECT_EQ(dialogs.messageBox("请停止搜索后，再退出！"), MsgResult::Ok);

    ASSERT_THAT(dialogs.shown(), SizeIs(3));
    const ShownBox& quit = dialogs.shown()[0];
    EXPECT_EQ(quit.kind, ShownBox::Kind::Message);
    EXPECT_EQ(quit.text, "确认退出");
    EXPECT_EQ(quit.title, "确认退出");
    EXPECT_EQ(quit.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(quit.icon, MsgIcon::Question);
    const ShownBox& input = dialogs.shown()[1];
    EXPECT_EQ(input.kind, ShownBox::Kind::Input);
    EXPECT_EQ(input.text, "请输入操作密码：");
    EXPECT_EQ(input.title, "操作密码输入");
    const ShownBox& plain = dialogs.shown()[2];
    EXPECT_EQ(plain.title, "KM52T");  // no title given
    EXPECT_EQ(plain.buttons, MsgButtons::Ok);
    EXPECT_EQ(plain.icon, MsgIcon::None);
    // Every queued answer was consumed, so nothing is left to report when dialogs is destroyed.
    EXPECT_EQ(dialogs.unusedAnswers(), 0u);
  }
  EXPECT_THAT(failures.seen, IsEmpty());
}

// With nothing queued, each box reports one failure naming its text. It returns the least action:
// Cancel for an OK/Cancel box, and an empty string for the input box, ignoring its default "x".
TEST(ScriptedDialogs, UnscriptedBoxFailsAndDoesTheLeast) {
  Failures failures;
  ScriptedDialogs dialogs(failures.sink());
  EXPECT_EQ(dialogs.messageBox("确定要退出？", "确认退出", MsgButtons::OkCancel, MsgIcon::Question),
            MsgResult::Cancel);
  EXPECT_EQ(dialogs.inputBox("请输入操作密码：", "操作密码输入", "x"), "");
  ASSERT_THAT(failures.seen, SizeIs(2));
  EXPECT_THAT(failures.seen[0], HasSubstr("确定要退出？"));
  EXPECT_THAT(failures.seen[1], HasSubstr("请输入操作密码："));
  EXPECT_THAT(dialogs.shown(), SizeIs(2));  // recorded all the same
}

TEST(ScriptedDialogs, AnswerOfTheWrongKindFails) {
  Failures failures;
  ScriptedDialogs dialogs(failures.sink());
  // Queued kinds are input, Ok, Cancel, but the boxes ask message, input, message. Each box still
  // takes the next answer, so all three mismatch, and an OK-only box given Cancel still returns
  // Ok.
  dialogs.answerInput("typed");
  dialogs.answer(MsgResult::Ok);
  dialogs.answer(MsgResult::Cancel);
  EXPECT_EQ(dialogs.messageBox("a"), MsgResult::Ok);
  EXPECT_EQ(dialogs.inputBox("b", "t"), "");
  EXPECT_EQ(dialogs.messageBox("c"), MsgResult::Ok);  // Cancel on an OK-only box
  EXPECT_THAT(failures.seen, SizeIs(3));
}

TEST(ScriptedDialogs, AnswerNeverAskedForFailsWhenTheScriptEnds) {
  Failures failures;
  {
    ScriptedDialogs dialogs(failures.sink());
    // This Ok is never consumed; destroying dialogs at the brace reports it.
    dialogs.answer(MsgResult::Ok);
  }
  ASSERT_THAT(failures.seen, SizeIs(1));
  EXPECT_THAT(failures.seen[0], HasSubstr("never asked for"));
}

// Acts on the modal box once it is up, from inside its event loop.
void whenBoxIsUp(std::function<void(QWidget*)> act) {
  // The message or input call after this blocks in the box's modal loop until the box closes. The
  // zero-delay timer therefore fires inside that loop, when the box is the active modal widget.
  QTimer::singleShot(0, qApp, [act = std::move(act)] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    act(box);
  });
}

// Finds a push button by its visible label, so these tests depend on the labels the boxes use;
// returns nullptr when none matches.
QPushButton* buttonWithText(QWidget* box, const QString& text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(QtDialogs, MessageBoxShowsTitleTextIconAndGivesTheButtonPressed) {
  // A registry with a no-op quit callback and no shown form is enough to build QtDialogs.
  FormRegistry forms([] {});
  QtDialogs dialogs(forms);
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  whenBoxIsUp([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    // An OK/Cancel box must carry buttons labelled 取消 and 确定. Pressing 取消 must come back as
    // MsgResult::Cancel.
    QPushButton* cancel = buttonWithText(box, "取消");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(buttonWithText(box, "确定"), nullptr);
    cancel->click();
  });
  EXPECT_EQ(dialogs.messageBox("确认退出", "确认退出", MsgButtons::OkCancel, MsgIcon::Question),
            MsgResult::Cancel);
  EXPECT_EQ(title, "确认退出");
  EXPECT_EQ(text, "确认退出");
  EXPECT_EQ(icon, QMessageBox::Question);

  int buttons = 0;
  whenBoxIsUp([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    // Esc on a box with OK alone is OK.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
  });
  // An empty title falls back to KM52T, Exclamation maps to QMessageBox::Warning, and
  // MsgButtons::Ok gives exactly one button.
  EXPECT_EQ(dialogs.messageBox("无效的串口号，请重新选择串口号", "", MsgButtons::Ok,
                               MsgIcon::Exclamation),
            MsgResult::Ok);
  EXPECT_EQ(title, "KM52T");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, 1);
}

TEST(QtDialogs, InputBoxGivesTheTypedTextOrEmptyWhenCancelled) {
  FormRegistry forms([] {});
  QtDialogs dialogs(forms);
  QString title, prompt, shownDefault;
  QLineEdit::EchoMode echo = QLineEdit::NoEcho;
  // The box shows the default dflt but holds abc123 when accepted, so the result is the text at
  // accept time, not the default.
  whenBoxIsUp([&](QWidget* w) {
    auto* box = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    prompt = box->labelText();
    shownDefault = box->textValue();
    echo = box->textEchoMode();
    box->setTextValue("abc123");
    box->accept();
  });
  EXPECT_EQ(dialogs.inputBox("请输入操作密码：", "操作密码输入", "dflt"), "abc123");
  EXPECT_EQ(title, "操作密码输入");
  EXPECT_EQ(prompt, "请输入操作密码：");
  EXPECT_EQ(shownDefault, "dflt");
  // With no echo argument, typed text is shown as it is.
  EXPECT_EQ(echo, QLineEdit::Normal);

  whenBoxIsUp([&](QWidget* w) {
    auto* box = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(box, nullptr);
    echo = box->textEchoMode();
    box->setTextValue("731562");
    box->accept();
  });
  EXPECT_EQ(dialogs.inputBox("请输入操作密码：", "操作密码输入", "", InputEcho::Masked), "731562");
  EXPECT_EQ(echo, QLineEdit::Password) << "a masked box shows no typed character";

  // Text typed and then cancelled is dropped: the call returns empty rather than the typed text.
  whenBoxIsUp([&](QWidget* w) {
    auto* box = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(box, nullptr);
    box->setTextValue("typed, then cancelled");
    QPushButton* cancel = buttonWithText(box, "取消");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  EXPECT_EQ(dialogs.inputBox("请输入操作密码：", "操作密码输入", ""), "");
}

}  // namespace
}  // namespace km52t
