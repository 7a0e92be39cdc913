#include "toolkit/text_box.h"

#include <QKeyEvent>

#include "toolkit/form.h"

namespace km52t {

TextBox::TextBox(const QString& name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  connect(this, &QLineEdit::textChanged, this, &TextBox::changed);
}

void TextBox::setText(const QString& text) {
  // Also keeps the caret and selection when nothing changes.
  if (text == this->text()) return;
  QLineEdit::setText(text);
}

int TextBox::keyAscii(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Delete:
      return 0;
    default:
      break;
  }
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods & Qt::AltModifier) return 0;
  if (mods & Qt::ControlModifier) {
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) return event.key() - Qt::Key_A + 1;
    return 0;
  }
  const QString t = event.text();
  if (t.isEmpty()) return 0;
  const char16_t c = t.at(0).unicode();
  if (c < 32 || c == 127) return 0;
  return c;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc go to the window's default and cancel buttons first; a key
  // they take never reaches the box.
  if (auto* form = qobject_cast<Form*>(window()); form && form->pressDialogKey(event->key())) {
    event->accept();
    return;
  }
  if (const int code = keyAscii(*event); code != 0) emit keyPressed(code);
  QLineEdit::keyPressEvent(event);
}

}  // namespace km52t
