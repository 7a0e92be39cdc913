#include "toolkit/rich_text_box.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace km52t {

// The document turns CR LF, a lone CR and a lone LF each into one block break,
// so a position in the text and one in the document differ by the number of
// CR LF pairs before it.

RichTextBox::RichTextBox(const QString& name, QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(name);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A log grows for hours; an undo history of every line would grow with it.
  setUndoRedoEnabled(false);
  // Log lines are columns of bytes and time stamps, which line up only in a
  // fixed-width font; this one also has the Chinese glyphs an ASCII answer
  // or a module list may hold.
  QFont fixed = font();
  fixed.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("DejaVu Sans Mono"),
                     QStringLiteral("monospace")});
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  setFont(fixed);
}

void RichTextBox::setText(const QString& text) {
  pending_.clear();
  caretToEnd_ = false;
  text_ = text;
  setPlainText(text_);
  putCaret(0);
}

void RichTextBox::append(const QString& more) {
  caretToEnd_ = false;
  if (more.isEmpty()) {
    if (pending_.isEmpty()) putCaret(0);
    return;
  }
  // The CR of a CR LF split across two appends has already broken the line.
  const bool splitPair = text_.endsWith(u'\r') && more.front() == u'\n';
  text_ += more;
  pending_ += splitPair ? more.mid(1) : more;
  if (!showPosted_) {
    showPosted_ = true;
    QMetaObject::invokeMethod(this, &RichTextBox::showPending, Qt::QueuedConnection);
  }
}

void RichTextBox::showPending() {
  showPosted_ = false;
  if (pending_.isEmpty()) return;
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(pending_);
  pending_.clear();
  putCaret(caretToEnd_ ? document()->characterCount() - 1 : 0);
  caretToEnd_ = false;
}

qsizetype RichTextBox::SelStart() const {
  if (!pending_.isEmpty()) return caretToEnd_ ? text_.size() : 0;
  const int shownPos = textCursor().selectionStart();
  if (shownPos >= document()->characterCount() - 1) return text_.size();
  qsizetype pos = 0;
  for (int seen = 0; seen < shownPos && pos < text_.size(); ++seen) {
    if (text_.at(pos) == u'\r' && pos + 1 < text_.size() && text_.at(pos + 1) == u'\n') ++pos;
    ++pos;
  }
  return pos;
}

void RichTextBox::setSelStart(qsizetype pos) {
  if (!pending_.isEmpty()) {
    // The usual next step of an append: the caret to the end, shown with the line.
    if (pos >= text_.size()) {
      caretToEnd_ = true;
      return;
    }
    showPending();
  }
  if (pos >= text_.size()) {
    putCaret(document()->characterCount() - 1);
    return;
  }
  if (pos < 0) pos = 0;
  // Between the CR and the LF of a pair: after the line break.
  if (pos > 0 && text_.at(pos - 1) == u'\r' && text_.at(pos) == u'\n') ++pos;
  qsizetype pairs = 0;
  for (qsizetype i = 1; i < pos; ++i)
    if (text_.at(i - 1) == u'\r' && text_.at(i) == u'\n') ++pairs;
  putCaret(static_cast<int>(pos - pairs));
}

void RichTextBox::putCaret(int shownPos) {
  QTextCursor c(document());
  c.setPosition(shownPos);
  setTextCursor(c);
}

}  // namespace km52t
