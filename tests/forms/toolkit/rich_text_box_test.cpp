#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>

#include "toolkit/rich_text_box.h"

namespace km52t {
namespace {

const QString kTx = QStringLiteral("TX: 01 03 00 00 00 01 84 0A      12:00:00\r\n");
const QString kRx = QStringLiteral("RX: 01 03 02 65 12 13 19      12:00:01\r\n");
// An ASCII answer keeps its own CR in the line, ahead of the blanks and time.
const QString kAsciiRx = QStringLiteral("RX: !01T6534K\r     12:00:02\r\n");

// What the event loop's next turn shows of the appends before it.
void turnLoop(RichTextBox& box) {
  QCoreApplication::sendPostedEvents(&box, QEvent::MetaCall);
}

QStringList shownLines(RichTextBox& box) {
  turnLoop(box);
  QStringList lines;
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

TEST(RichTextBox, KeepsTheTextExactlyAndCountsCrLfAsTwo) {
  RichTextBox log("Text3");
  log.setText(kTx + kAsciiRx);
  EXPECT_EQ(log.Text(), kTx + kAsciiRx);
  EXPECT_EQ(log.length(), kTx.size() + kAsciiRx.size());
  EXPECT_EQ(kTx.size(), 43);  // the pair is two of them
  EXPECT_THAT(shownLines(log), ::testing::ElementsAre("TX: 01 03 00 00 00 01 84 0A      12:00:00",
                                                      "RX: !01T6534K", "     12:00:02", ""));
}

TEST(RichTextBox, AppendAddsToTheEndWithoutRewritingTheLog) {
  RichTextBox log("Text2");
  log.setText(kTx);
  int removed = 0;
  int positionOfChange = -1;
  QObject::connect(log.document(), &QTextDocument::contentsChange, &log,
                   [&](int pos, int charsRemoved, int) {
                     removed += charsRemoved;
                     positionOfChange = pos;
                   });
  const int shownEnd = log.document()->characterCount() - 1;
  log.append(kRx);
  turnLoop(log);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(positionOfChange, shownEnd);
  EXPECT_EQ(log.Text(), kTx + kRx);
  EXPECT_EQ(shownLines(log).size(), 3);
}

TEST(RichTextBox, AppendOfUtf8LineKeepsEachByteOneCharacter) {
  RichTextBox log("Text2");
  log.append(std::string("RX: a\xC3\xBF     12:00:00\r\n"));  // byte FF shown as U+00FF
  EXPECT_EQ(log.Text(), QString::fromUtf8("RX: a\u00FF     12:00:00\r\n"));
  EXPECT_EQ(log.length(), 21);
}

TEST(RichTextBox, CrLfSplitAcrossAppendsIsOneLineBreak) {
  RichTextBox log("Text2");
  log.append(QStringLiteral("RX: 01\r"));
  log.append(QStringLiteral("\nRX: 02\r\n"));
  EXPECT_EQ(log.Text(), "RX: 01\r\nRX: 02\r\n");
  EXPECT_THAT(shownLines(log), ::testing::ElementsAre("RX: 01", "RX: 02", ""));
  log.setSelStart(log.length());
  EXPECT_EQ(log.SelStart(), log.length());
}

TEST(RichTextBox, SettingOrAppendingPutsTheCaretAtTheStartAndSelStartAtLengthMovesItToTheEnd) {
  RichTextBox log("Text3");
  log.setText(kTx);
  log.setSelStart(log.length());
  log.append(kRx);
  EXPECT_EQ(log.SelStart(), 0);
  turnLoop(log);
  EXPECT_EQ(log.textCursor().position(), 0);
  log.setSelStart(log.length());
  EXPECT_EQ(log.SelStart(), log.length());
  EXPECT_TRUE(log.textCursor().atEnd());
  log.setSelStart(log.length() + 100);
  EXPECT_TRUE(log.textCursor().atEnd());
}

TEST(RichTextBox, LinesAppendedBeforeTheLoopTurnsAreShownInOneInsertWithTheirCaret) {
  RichTextBox log("Text2");
  log.setText(kTx);
  int changes = 0;
  QObject::connect(log.document(), &QTextDocument::contentsChange, &log,
                   [&](int, int, int) { ++changes; });
  log.append(kRx);
  log.setSelStart(log.length());
  log.append(kAsciiRx);
  log.setSelStart(log.length());
  EXPECT_EQ(log.Text(), kTx + kRx + kAsciiRx);
  EXPECT_EQ(log.SelStart(), log.length());
  EXPECT_EQ(changes, 0);
  turnLoop(log);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(log.textCursor().atEnd());
  EXPECT_THAT(shownLines(log), ::testing::ElementsAre("TX: 01 03 00 00 00 01 84 0A      12:00:00",
                                                      "RX: 01 03 02 65 12 13 19      12:00:01",
                                                      "RX: !01T6534K", "     12:00:02", ""));
}

TEST(RichTextBox, WhatIsDoneBeforeTheLoopTurnsActsOnTheWholeText) {
  RichTextBox log("Text3");
  log.setText(kTx);
  // Setting the text drops lines not yet shown rather than showing them after it.
  log.append(kRx);
  log.setText(kAsciiRx);
  EXPECT_THAT(shownLines(log), ::testing::ElementsAre("RX: !01T6534K", "     12:00:02", ""));
  // A caret put inside the text shows the waiting lines first, so it lands where asked.
  log.append(kRx);
  log.setSelStart(kAsciiRx.size());
  EXPECT_EQ(log.SelStart(), kAsciiRx.size());
  EXPECT_EQ(log.textCursor().block().text(), kRx.chopped(2));
}

TEST(RichTextBox, SelStartCountsPositionsInTheTextAsWritten) {
  RichTextBox log("Text3");
  log.setText(kTx + kAsciiRx + kRx);
  // The start of each line, and a position inside the ASCII line past its lone CR.
  const qsizetype asciiStart = kTx.size();
  const qsizetype afterLoneCr = asciiStart + kAsciiRx.indexOf(u'\r') + 1;
  const qsizetype lastStart = kTx.size() + kAsciiRx.size();
  for (qsizetype pos : {qsizetype{0}, qsizetype{5}, asciiStart, afterLoneCr, lastStart}) {
    log.setSelStart(pos);
    EXPECT_EQ(log.SelStart(), pos);
  }
  log.setSelStart(lastStart);
  EXPECT_EQ(log.textCursor().block().text(), kRx.chopped(2));
  // Between CR and LF the caret goes past the line break.
  log.setSelStart(kTx.size() - 1);
  EXPECT_EQ(log.SelStart(), kTx.size());
  log.setSelStart(-3);
  EXPECT_EQ(log.SelStart(), 0);
}

TEST(RichTextBox, EmptyingLeavesNothing) {
  RichTextBox log("Text3");
  log.setText(kTx + kRx);
  log.setText("");
  EXPECT_EQ(log.length(), 0);
  EXPECT_EQ(log.document()->characterCount(), 1);
  log.setSelStart(0);
  EXPECT_EQ(log.SelStart(), 0);
}

TEST(RichTextBox, UserCannotEditTheLog) {
  RichTextBox log("Text3");
  EXPECT_TRUE(log.isReadOnly());
  EXPECT_FALSE(log.document()->isUndoRedoEnabled());
}

TEST(RichTextBox, ShowsTheLogInAFixedWidthFont) {
  RichTextBox log("Text3");
  // Answers of one kind put their time stamps in one column, whatever the bytes.
  const QFontMetrics m(log.font());
  const std::string family = QFontInfo(log.font()).family().toStdString();
  EXPECT_EQ(m.horizontalAdvance("RX: 11 11 11 11 11 11 11      "),
            m.horizontalAdvance("RX: DB 8E 4C 57 0D 20 FF      "))
      << family;
  EXPECT_EQ(m.horizontalAdvance("!1F6534"), m.horizontalAdvance("!WWMMMM")) << family;
  // A Chinese character takes two columns.
  EXPECT_EQ(m.horizontalAdvance("通讯"), m.horizontalAdvance("WWWW")) << family;
}

}  // namespace
}  // namespace km52t
