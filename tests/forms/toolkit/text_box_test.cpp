/*
 * Tests a text box that reports each key with a character code before the change it causes, and
 * signals the change after it. A program write counts as a change only when the text differs.
 * Delete, arrows and function keys give no code. A locked box reports keys but keeps its text.
 * Changes made by a change handler nest inside it. A fixture then guards a ratio box with both
 * signals, showing how a key mark and rules applied one after another combine.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <string>
#include <vector>

#include "toolkit/form.h"
#include "toolkit/form_registry.h"
#include "toolkit/text_box.h"

namespace km52t {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Events of one box, in the order they came: "key 49 at ''" carries the text
// the box held when the key came, "change '1'" the text after the change.
struct EventTrace {
  std::vector<std::string> events;
  void watch(TextBox& box) {
    // Text() is read inside the handler, so a key entry shows the text from before the key took
    // effect.
    QObject::connect(&box, &TextBox::keyPressed, &box, [this, &box](int code) {
      events.push_back("key " + std::to_string(code) + " at '" + box.Text().toStdString() + "'");
    });
    QObject::connect(&box, &TextBox::changed, &box, [this, &box] {
      events.push_back("change '" + box.Text().toStdString() + "'");
    });
  }
};

TEST(TextBox, ProgramSetTextIsAChangeUnlessTheTextIsTheSame) {
  TextBox box("Text1");
  EventTrace trace;
  trace.watch(box);
  // The second "250" and the second "" match the current text and raise nothing.
  box.setText("250");
  box.setText("250");
  box.setText("");
  box.setText("");
  EXPECT_THAT(trace.events, ElementsAre("change '250'", "change ''"));
}

TEST(TextBox, SettingTheSameTextKeepsCaretAndSelection) {
  TextBox box("Text1");
  box.setText("12345");
  // setSelection(1, 2) selects "23" of "12345", and a write of the same text must leave it
  // selected.
  box.setSelection(1, 2);
  box.setText("12345");
  EXPECT_EQ(box.selectedText(), "23");
}

TEST(TextBox, KeyEventComesWithTheCodeBeforeTheChange) {
  TextBox box("Text1");
  EventTrace trace;
  trace.watch(box);
  // "1a" gives codes 49 and 97, the ASCII codes of '1' and 'a', each reported while the text still
  // lacks that character.
  QTest::keyClicks(&box, "1a");
  EXPECT_THAT(trace.events,
              ElementsAre("key 49 at ''", "change '1'", "key 97 at '1'", "change '1a'"));
}

struct KeyCase {
  const char* what;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  int expectedCode;  // 0: no key event
};

class TextBoxKeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TextBoxKeyCodes, GivesTheCharacterCodeOfTheKey) {
  const KeyCase& c = GetParam();
  TextBox box("Text1");
  box.setText("12");
  std::vector<int> codes;
  QObject::connect(&box, &TextBox::keyPressed, &box, [&](int code) { codes.push_back(code); });
  // The text "12" gives Backspace and Delete something to act on, but only the reported codes are
  // checked.
  QTest::keyClick(&box, c.key, c.mods);
  if (c.expectedCode == 0)
    EXPECT_THAT(codes, IsEmpty()) << c.what;
  else
    EXPECT_THAT(codes, ElementsAre(c.expectedCode)) << c.what;
}

// Keypad keys give the same code as their main keys. Backspace, Enter, Escape and Ctrl+V give the
// control codes 8, 13, 27 and 22. Delete, arrows and function keys give none.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextBoxKeyCodes,
    ::testing::Values(KeyCase{"digit", Qt::Key_7, Qt::NoModifier, 55},
                      KeyCase{"keypad digit", Qt::Key_7, Qt::KeypadModifier, 55},
                      KeyCase{"point", Qt::Key_Period, Qt::NoModifier, 46},
                      KeyCase{"letter", Qt::Key_X, Qt::NoModifier, 120},
                      KeyCase{"backspace", Qt::Key_Backspace, Qt::NoModifier, 8},
                      KeyCase{"enter", Qt::Key_Return, Qt::NoModifier, 13},
                      KeyCase{"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 13},
                      KeyCase{"escape", Qt::Key_Escape, Qt::NoModifier, 27},
                      KeyCase{"paste", Qt::Key_V, Qt::ControlModifier, 22},
                      KeyCase{"delete", Qt::Key_Delete, Qt::NoModifier, 0},
                      KeyCase{"arrow", Qt::Key_Left, Qt::NoModifier, 0},
                      KeyCase{"function key", Qt::Key_F5, Qt::NoModifier, 0}));

TEST(TextBox, DeleteChangesTheTextWithoutAKeyEvent) {
  TextBox box("Text1");
  box.setText("12");
  box.setCursorPosition(0);
  EventTrace trace;
  trace.watch(box);
  // Delete at position 0 removes '1' and raises a change but no key event, so a key handler never
  // sees it.
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_THAT(trace.events, ElementsAre("change '2'"));
}

TEST(TextBox, LockedBoxReportsKeysButKeepsItsText) {
  TextBox box("Text3");
  box.setText("250");
  box.setLocked(true);
  EXPECT_TRUE(box.Locked());
  EventTrace trace;
  trace.watch(box);
  // Each key is reported with the text unchanged, and none of them changes it. Delete raises
  // neither a key event nor a change.
  QTest::keyClicks(&box, "7x");
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_THAT(trace.events, ElementsAre("key 55 at '250'", "key 120 at '250'", "key 8 at '250'"));
  EXPECT_EQ(box.Text(), "250");
  // The program still writes a locked box.
  box.setText("5");
  EXPECT_EQ(box.Text(), "5");
}

TEST(TextBox, ChangeHandlerSettingTheTextNestsLikeAnyOtherChange) {
  TextBox box("Text1");
  std::vector<std::string> trace;
  // Each setText inside the handler raises its change at once, re-entering the handler before the
  // outer call returns, so every level then sees the final "c".
  QObject::connect(&box, &TextBox::changed, &box, [&] {
    const std::string t = box.Text().toStdString();
    trace.push_back("enter " + t);
    if (t == "a") box.setText("b");
    if (box.Text() == "b") box.setText("c");
    trace.push_back("leave " + t + " seeing " + box.Text().toStdString());
  });
  box.setText("a");
  EXPECT_THAT(trace, ElementsAre("enter a", "enter b", "enter c", "leave c seeing c",
                                 "leave b seeing c", "leave a seeing c"));
  EXPECT_EQ(box.Text(), "c");
}

// A ratio box as the windows guard it: a key that is not a digit marks the
// box, and every change resets a marked box, fills an empty one and clamps
// the value to 1..1000, each step on the text as it then stands.
class GuardedRatioBox : public ::testing::Test {
 protected:
  GuardedRatioBox() : form(registry, "Form4"), box(new TextBox("Text5")) {
    form.setCentralWidget(box);
    // keyPressed comes before the change the key causes, so badKey applies to that change. It
    // stays set until the next key.
    QObject::connect(box, &TextBox::keyPressed, box,
                     [this](int code) { badKey = code < '0' || code > '9'; });
    QObject::connect(box, &TextBox::changed, box, [this] { guard(); });
    box->setText("1");
    form.show();
    box->setFocus();
  }
  // Each rule reads the text as the rule before it left it. Each setText re-enters guard through
  // the change signal before the next rule runs, which is why every write counts as a change.
  void guard() {
    ++changes;
    if (badKey) box->setText("1");
    if (box->Text().isEmpty()) box->setText("1");
    if (box->Text().toDouble() > 1000) box->setText("1000");
    if (box->Text().toDouble() < 1) box->setText("1");
  }
  void replaceAllBy(const char* typed) {
    // selectAll makes the first typed key replace the whole text. Each key then raises a change,
    // so guard runs after every digit.
    box->selectAll();
    QTest::keyClicks(box, typed);
  }

  FormRegistry registry{[] {}};
  Form form;
  TextBox* box;
  bool badKey = false;
  int changes = 0;
};

TEST_F(GuardedRatioBox, TypingPastTheLimitClampsAtTheDigitThatCrossesIt) {
  replaceAllBy("150");
  EXPECT_EQ(box->Text(), "150");
  // Adding "0" makes 1500, over 1000, so guard writes "1000".
  QTest::keyClicks(box, "0");
  EXPECT_EQ(box->Text(), "1000");
  replaceAllBy("999");
  EXPECT_EQ(box->Text(), "999");
}

TEST_F(GuardedRatioBox, ZeroEmptyAndNonDigitKeysEndInOne) {
  // "0" is below 1, so guard writes "1".
  replaceAllBy("0");
  EXPECT_EQ(box->Text(), "1");

  replaceAllBy("25");
  box->end(false);
  // Backspace turns "25" into "2", but its code 8 is not a digit, so badKey resets the box to "1".
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->Text(), "1");

  replaceAllBy("25");
  // 'x' gives code 120, outside '0'..'9', so the change it causes is reset.
  QTest::keyClicks(box, "x");
  EXPECT_EQ(box->Text(), "1");

  QApplication::clipboard()->setText("77");
  replaceAllBy("25");
  // The paste makes "2577", but Ctrl+V reports code 22, a non-digit, so guard resets the box.
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box->Text(), "1");
}

TEST_F(GuardedRatioBox, DeletingAllTextWithDeleteEndsInOne) {
  replaceAllBy("35");
  ASSERT_FALSE(badKey);
  box->selectAll();
  // Delete raises no key event, so badKey keeps the false left by the digits, and the empty text
  // is filled with "1" instead.
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_EQ(box->Text(), "1");
  EXPECT_FALSE(badKey);
}

TEST_F(GuardedRatioBox, MarkStaysUntilTheNextKeySoProgramWritesAreResetToo) {
  replaceAllBy("35");
  QTest::keyClick(box, Qt::Key_Return);  // changes nothing, but marks the box
  EXPECT_EQ(box->Text(), "35");
  // The mark from Return is still set, so the program's "200" is reset. The digit key "4" clears
  // the mark, so the next "200" stays.
  box->setText("200");
  EXPECT_EQ(box->Text(), "1");
  QTest::keyClicks(box, "4");
  box->setText("200");
  EXPECT_EQ(box->Text(), "200");
}

TEST_F(GuardedRatioBox, EveryRuleStepThatSetsTheTextRunsTheRuleAgain) {
  changes = 0;
  box->setText("5000");  // 5000, clamped to 1000: two changes
  EXPECT_EQ(box->Text(), "1000");
  EXPECT_EQ(changes, 2);
  changes = 0;
  box->setText("");  // empty, then 1: two changes
  EXPECT_EQ(box->Text(), "1");
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace km52t
