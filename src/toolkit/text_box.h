#pragma once
// A text box: a change event after every change of its text, whoever makes it
// (setting the text it already holds is none), and a key event with the
// character code before the key takes effect, also while the box is locked.
// A change handler may set the text again; that is a change of its own and is
// handled, nested, before the outer handler goes on.

#include <QLineEdit>

namespace km52t {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(const QString& name, QWidget* parent = nullptr);

  QString Text() const { return text(); }
  void setText(const QString& text);
  // Locked: the user can read and select but not change the text.
  bool Locked() const { return isReadOnly(); }
  void setLocked(bool locked) { setReadOnly(locked); }

  // The character code of a key press: 8 Backspace, 13 Enter, 27 Esc,
  // 1..26 Ctrl+A..Ctrl+Z, else the typed character; 0 when the key types no
  // character (Delete, arrows, function keys).
  static int keyAscii(const QKeyEvent& event);

 signals:
  void changed();
  void keyPressed(int keyAscii);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace km52t
