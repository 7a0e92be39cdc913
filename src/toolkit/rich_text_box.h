#pragma once
// A message log. The text is kept exactly as written, CR LF as two characters,
// and shown with CR LF, a lone CR or LF as one line break. Setting the text
// puts the caret at the start; append() adds to the end at the cost of the new
// text alone, not of the log. The user can read and select, not edit.
// Text() changes at once; what is shown catches up when the event loop next
// turns, so that a frame end or a burst of lines pays only for the string.

#include <QPlainTextEdit>
#include <string>

namespace km52t {

class RichTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit RichTextBox(const QString& name, QWidget* parent = nullptr);

  const QString& Text() const { return text_; }
  void setText(const QString& text);
  // Text := Text & more, with the caret where setting the text puts it.
  void append(const QString& more);
  // UTF-8, as the log lines are built.
  void append(const std::string& more) { append(QString::fromStdString(more)); }
  qsizetype length() const { return text_.size(); }

  // The caret (the start of a selection) as a position in Text.
  qsizetype SelStart() const;
  void setSelStart(qsizetype pos);

 private:
  // Puts what append() left waiting into the document, with the caret.
  void showPending();
  void putCaret(int shownPos);

  QString text_;
  QString pending_;          // appended to Text but not yet shown
  bool caretToEnd_ = false;  // once shown, the caret goes to the end, not the start
  bool showPosted_ = false;
};

}  // namespace km52t
