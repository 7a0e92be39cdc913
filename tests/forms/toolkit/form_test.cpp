/*
 * Tests which steps make a Form's onActivate run, how close requests are asked and overridden, and
 * how Enter and Escape in a window reach its default and cancel buttons. Forms are shown and
 * hidden through a FormRegistry, which tracks the active form and calls a quit callback from
 * endProgram. Events queued by the offscreen platform are drained with settle() before the shared
 * log of activations is checked. Desktop activation and deactivation are played by sending the
 * events by hand.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QBackingStore>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/clock.h"
#include "toolkit/command_button.h"
#include "toolkit/form.h"
#include "toolkit/form_registry.h"
#include "toolkit/qt_dialogs.h"
#include "toolkit/text_box.h"
#include "toolkit/timer.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Appends its object name to a log shared with the other forms, so a test can check the order of
// activations across forms. allowClose sets the answer to each close request.
class TestForm : public Form {
 public:
  TestForm(FormRegistry& registry, const QString& name, std::vector<std::string>& log)
      : Form(registry, name), log_(log) {
    // A central widget and a fixed size give the window a real area, which the backing-store test
    // compares against.
    setCentralWidget(new QWidget);
    resize(320, 200);
  }
  int activations = 0;
  int closeRequests = 0;
  bool allowClose = true;

 protected:
  void onActivate() override {
    ++activations;
    log_.push_back(objectName().toStdString());
  }
  // Counts every close request, whether it is allowed or not.
  bool onCloseRequest() override {
    ++closeRequests;
    return allowClose;
  }

 private:
  std::vector<std::string>& log_;
};

// Counts the activation events the desktop (here the offscreen platform) sends.
class ActivationEvents : public QObject {
 public:
  explicit ActivationEvents(QWidget& w) { w.installEventFilter(this); }
  int count = 0;

 protected:
  // Returning false passes every event on to the form, so counting does not change what the form
  // sees.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) ++count;
    return false;
  }
};

class FormActivation : public ::testing::Test {
 protected:
  // Lets the platform deliver what it queued: activation events among them.
  static void settle() {
    // Several passes rather than one, so that events queued while earlier ones are handled are
    // delivered too.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Delivers a bare event of the given type synchronously, standing in for what a desktop would
  // send.
  static void sendEvent(QWidget& w, QEvent::Type type) {
    QEvent e(type);
    QApplication::sendEvent(&w, &e);
  }

  std::vector<std::string> log;
  int quits = 0;
  // Members are built in declaration order, so the registry exists before the forms that register
  // with it and outlives them.
  FormRegistry registry{[this] { ++quits; }};
  TestForm main{registry, "Form2", log};
  TestForm other{registry, "Form4", log};
  TestForm about{registry, "Dialog", log};
};

// Showing main again while it is active logs nothing more, leaving Form2 once.
TEST_F(FormActivation, FirstShowingActivatesAndShowingTheActiveWindowAgainDoesNot) {
  registry.showForm(main);
  settle();
  registry.showForm(main);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2"));
  EXPECT_EQ(registry.activeForm(), &main);
}

TEST_F(FormActivation, AHiddenWindowGivesUpItsPictureAndGetsAWholeOneWhenShownAgain) {
  registry.showForm(main);
  settle();
  QBackingStore* store = main.backingStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->size(), main.size());
  // Hiding shrinks the store to at most one pixel, checked as width times height <= 1. Showing the
  // form again restores the full size.
  registry.hideForm(main);
  EXPECT_LE(store->size().width() * store->size().height(), 1);
  registry.showForm(main);
  settle();
  EXPECT_EQ(main.backingStore()->size(), main.size());
}

TEST_F(FormActivation, ReplacingOneWindowByAnotherActivatesTheNewOneOnly) {
  registry.showForm(main);
  registry.hideForm(main);
  // main was hidden before any platform event was delivered, yet its activation is logged:
  // showForm activates the form itself rather than waiting for the desktop.
  registry.showForm(other);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2", "Form4"));
  EXPECT_TRUE(main.isHidden());
  // And back.
  registry.hideForm(other);
  registry.showForm(main);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2", "Form4", "Form2"));
}

TEST_F(FormActivation, ReturnFromAWindowOnTopActivatesTheOneUnderIt) {
  registry.showForm(main);
  settle();
  registry.showForm(about);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog"));
  // Hiding the top form hands activation back to the one under it, logging Form2 again and making
  // it activeForm.
  registry.hideForm(about);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog", "Form2"));
  EXPECT_EQ(registry.activeForm(), &main);
}

TEST_F(FormActivation, ShowsInQuickSuccessionActivateEachOnceWhenTheDesktopCatchesUp) {
  // Each showForm activates at once, so three quick shows log three activations in show order; the
  // later platform events add none.
  registry.showForm(main);
  registry.showForm(about);
  registry.showForm(other);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog", "Form4"));
  EXPECT_EQ(registry.activeForm(), &other);
}

TEST_F(FormActivation, HidingTheLastVisibleWindowActivatesNothing) {
  registry.showForm(main);
  // Hiding a form that was never shown is accepted, and hiding main with nothing else visible logs
  // no further activation.
  registry.hideForm(other);  // never shown
  registry.hideForm(main);
  settle();
  EXPECT_THAT(log, ElementsAre("Form2"));
}

TEST_F(FormActivation, ClosingAMessageBoxDoesNotActivateTheWindowAgain) {
  ActivationEvents events(main);
  registry.showForm(main);
  // Waits up to 5000 ms for the platform to make main the active window, so that the box takes
  // main as its parent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 5000));
  QtDialogs dialogs(registry);
  QWidget* owner = nullptr;
  // A timer on main fires inside the box's modal loop and accepts the box.
  QTimer::singleShot(0, &main, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    owner = box->parentWidget();
    box->accept();
  });
  dialogs.messageBox("警告！");
  settle();
  EXPECT_EQ(owner, &main);  // the box showed over the active window
  // The offscreen platform leaves activation with the closed box; a desktop
  // hands it back to the window, which is no activation of the program's.
  sendEvent(main, QEvent::WindowActivate);
  // One activation came from the platform when main first became active and one was sent by hand.
  // Neither added a log entry after the first.
  EXPECT_EQ(events.count, 2);
  EXPECT_THAT(log, ElementsAre("Form2"));
}

TEST_F(FormActivation, ComingBackFromAnotherApplicationIsNoActivation) {
  registry.showForm(main);
  settle();
  // A deactivate followed by an activate, as on returning from another program, logs nothing
  // beyond the first Form2.
  sendEvent(main, QEvent::WindowDeactivate);
  sendEvent(main, QEvent::WindowActivate);
  EXPECT_THAT(log, ElementsAre("Form2"));
}

TEST_F(FormActivation, UserClickingAnotherVisibleWindowActivatesIt) {
  registry.showForm(main);
  registry.showForm(about);
  settle();
  // An activation event on a visible form that is not the active one counts as the user's choice
  // and runs its onActivate.
  sendEvent(main, QEvent::WindowActivate);  // the user clicks the main window
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog", "Form2"));
}

TEST_F(FormActivation, DesktopActivationOfAHiddenWindowIsIgnored) {
  registry.showForm(main);
  registry.showForm(other);
  registry.hideForm(main);
  settle();
  // main is hidden when the event arrives, so the log keeps only Form2 and Form4.
  sendEvent(main, QEvent::WindowActivate);
  EXPECT_THAT(log, ElementsAre("Form2", "Form4"));
}

TEST_F(FormActivation, WithoutTheDesktopOnlyTheProgramsStepsActivate) {
  // With the window system not followed, activation events are ignored. Only registry steps and
  // explicit activate() calls log.
  registry.setFollowWindowSystem(false);
  registry.showForm(main);
  registry.showForm(about);
  settle();
  sendEvent(main, QEvent::WindowActivate);
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog"));
  main.activate();  // the test plays the user's click
  // A second activate on the form that is already active logs nothing.
  main.activate();
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog", "Form2"));
}

TEST_F(FormActivation, DiscardedWindowOnTopHandsActivationBack) {
  auto* login = new TestForm(registry, "frmLogin", log);
  // WA_DeleteOnClose makes close() schedule deletion; the QPointer turns null once that deferred
  // delete is delivered.
  login->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TestForm> gone(login);
  registry.showForm(main);
  registry.showForm(*login);
  login->close();  // its close box
  // Closing login hands activation back to main at once, before login is deleted.
  EXPECT_THAT(log, ElementsAre("Form2", "frmLogin", "Form2"));
  // Delivering the deletion leaves the registry with a destroyed form; showing other afterwards
  // must still log normally.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  registry.showForm(other);
  EXPECT_THAT(log, ElementsAre("Form2", "frmLogin", "Form2", "Form4"));
}

TEST_F(FormActivation, RefusedCloseKeepsTheWindow) {
  registry.showForm(main);
  main.allowClose = false;
  // close() returns the onCloseRequest answer: false keeps main visible, true hides it. Both
  // requests are counted.
  EXPECT_FALSE(main.close());
  EXPECT_TRUE(main.isVisible());
  main.allowClose = true;
  EXPECT_TRUE(main.close());
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.closeRequests, 2);
}

TEST_F(FormActivation, EndingTheProgramClosesEveryWindowWithoutAsking) {
  registry.showForm(main);
  registry.showForm(about);
  main.allowClose = false;
  about.allowClose = false;
  other.allowClose = false;
  // endProgram hides every form without calling onCloseRequest, even where it would refuse. It
  // calls quit once, and a second call adds no quit.
  registry.endProgram();
  EXPECT_TRUE(main.isHidden());
  EXPECT_TRUE(about.isHidden());
  EXPECT_EQ(main.closeRequests + about.closeRequests + other.closeRequests, 0);
  EXPECT_EQ(quits, 1);
  EXPECT_THAT(log, ElementsAre("Form2", "Dialog"));  // hiding the top one activated nothing
  registry.endProgram();
  EXPECT_EQ(quits, 1);
}

TEST_F(FormActivation, ACloseRequestMayEndTheProgram) {
  // The main windows' close box: a confirmed question ends everything.
  class Quitting : public TestForm {
   public:
    using TestForm::TestForm;

   protected:
    bool onCloseRequest() override {
      // Ending the program from inside a close request hides main without asking it and calls quit
      // once; the close itself then succeeds.
      registry().endProgram();
      return true;
    }
  } quitting(registry, "Form3", log);
  registry.showForm(main);
  registry.showForm(quitting);
  EXPECT_TRUE(quitting.close());
  EXPECT_TRUE(main.isHidden());
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(main.closeRequests, 0);
}

TEST_F(FormActivation, TimersTickWhileTheirWindowIsHidden) {
  ManualClock clock;
  // The timer runs on a ManualClock, not on the window. Advancing 2000 ms at a 500 ms interval
  // gives 2000 / 500 = 4 ticks even though main is hidden.
  Timer timer(clock, 500, true);
  int ticks = 0;
  timer.onTick = [&] { ++ticks; };
  registry.showForm(main);
  registry.hideForm(main);
  clock.advance(2000);
  EXPECT_EQ(ticks, 4);
}

// A window with a default and a cancel button and a text box with the focus.
class DialogKeys : public ::testing::Test {
 protected:
  // Wires each button's clicked signal into clicked and the box's keyPressed into keys. It then
  // shows the form and focuses the box, so key clicks start there.
  DialogKeys() {
    auto* face = new QWidget;
    box = new TextBox("txtUserName", face);
    ok = new CommandButton("cmdOK", "确  定", face);
    cancel = new CommandButton("cmdCancel", "取  消", face);
    other = new CommandButton("Command3", "其它", face);
    form.setCentralWidget(face);
    // These choose the buttons that Enter and Escape press.
    form.setDefaultButton(ok);
    form.setCancelButton(cancel);
    for (CommandButton* b : {ok, cancel, other})
      QObject::connect(b, &QPushButton::clicked, b,
                       [this, b] { clicked.push_back(b->objectName().toStdString()); });
    QObject::connect(box, &TextBox::keyPressed, box, [this](int code) { keys.push_back(code); });
    registry.showForm(form);
    box->setFocus();
  }
  std::vector<std::string> log;
  FormRegistry registry{[] {}};
  TestForm form{registry, "frmLogin", log};
  TextBox* box;
  CommandButton* ok;
  CommandButton* cancel;
  CommandButton* other;
  std::vector<std::string> clicked;
  std::vector<int> keys;
};

TEST_F(DialogKeys, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  QTest::keyClick(box, Qt::Key_Return);
  // Return and keypad Enter both count as Enter.
  QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_THAT(clicked, ElementsAre("cmdOK", "cmdOK", "cmdCancel"));
  EXPECT_THAT(keys, IsEmpty());  // the window took them
}

TEST_F(DialogKeys, DisabledButtonsLeaveTheKeyToTheBox) {
  ok->setEnabled(false);
  cancel->setEnabled(false);
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_THAT(clicked, IsEmpty());
  // With both buttons disabled, the keys fall through to the text box, which reports Return and
  // Escape as codes 13 and 27.
  EXPECT_THAT(keys, ElementsAre(13, 27));
}

TEST_F(DialogKeys, EscWithoutACancelButtonDoesNothing) {
  form.setCancelButton(nullptr);
  // Escape sent to the form itself with no cancel button set clicks nothing.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_THAT(clicked, IsEmpty());
}

TEST_F(DialogKeys, EnterOnAFocusedButtonPressesThatButton) {
  other->setFocus();
  // A focused button takes Enter itself, so the default cmdOK is not clicked.
  QTest::keyClick(other, Qt::Key_Return);
  EXPECT_THAT(clicked, ElementsAre("Command3"));
}

TEST_F(DialogKeys, KeysFromOtherControlsReachTheWindowToo) {
  auto* face = form.centralWidget();
  auto* plain = new QWidget(face);
  plain->setFocusPolicy(Qt::StrongFocus);
  plain->setFocus();
  // A focused plain widget does not handle Escape, so it reaches the form and presses cmdCancel.
  QTest::keyClick(plain, Qt::Key_Escape);
  EXPECT_THAT(clicked, ElementsAre("cmdCancel"));
}

}  // namespace
}  // namespace km52t
