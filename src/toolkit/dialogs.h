#pragma once
// The program's message box and text input box. Windows ask through this
// interface; the program answers with Qt's boxes, tests with a script.

#include <QString>

namespace km52t {

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Question, Exclamation };
enum class MsgResult { Ok, Cancel };
// Masked: what is typed shows as dots (passwords).
enum class InputEcho { Normal, Masked };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Without a title (empty) the box shows the program's title "KM52T".
  MsgResult messageBox(const QString& text, const QString& title = {},
                       MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) {
    return showMessage(text, shownTitle(title), buttons, icon);
  }
  // The typed text; empty when the user cancels.
  QString inputBox(const QString& prompt, const QString& title = {},
                   const QString& defaultText = {}, InputEcho echo = InputEcho::Normal) {
    return showInput(prompt, shownTitle(title), defaultText, echo);
  }

 protected:
  virtual MsgResult showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                MsgIcon icon) = 0;
  virtual QString showInput(const QString& prompt, const QString& title, const QString& defaultText,
                            InputEcho echo) = 0;

 private:
  static QString shownTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("KM52T") : title;
  }
};

}  // namespace km52t
