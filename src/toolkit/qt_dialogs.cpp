/*
 * Shows the message and input boxes as modal Qt dialogs, each parented to the registry's active
 * window when that is visible, with fixed OK and Cancel captions. Results map back to MsgResult or
 * to the typed text.
 */
#include "toolkit/qt_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "toolkit/form.h"
#include "toolkit/form_registry.h"

namespace km52t {

namespace {

const QString kOkText = QStringLiteral("确定");
const QString kCancelText = QStringLiteral("取消");

// Over the window the user works in, so that the box shows where they look.
QWidget* ownerOf(const FormRegistry& forms) {
  Form* f = forms.activeForm();
  // A hidden active window owns no box; the box then opens without a parent.
  return f && f->isVisible() ? f : nullptr;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::None:
      break;
  }
  // None, and any value outside the enum, shows no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

MsgResult QtDialogs::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                 MsgIcon icon) {
  QMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, ownerOf(forms_));
  box.setObjectName("MessageBox");
  QPushButton* ok = box.addButton(kOkText, QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if (buttons == MsgButtons::OkCancel) cancel = box.addButton(kCancelText, QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  // With OK alone, Esc presses OK, so the box can still be dismissed.
  box.setEscapeButton(cancel ? cancel : ok);
  box.exec();
  // Without Cancel every way out counts as Ok; with it, only a click on OK does.
  return box.clickedButton() == ok || !cancel ? MsgResult::Ok : MsgResult::Cancel;
}

QString QtDialogs::showInput(const QString& prompt, const QString& title,
                             const QString& defaultText, InputEcho echo) {
  QInputDialog dialog(ownerOf(forms_));
  dialog.setObjectName("InputBox");
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(defaultText);
  if (echo == InputEcho::Masked) dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setOkButtonText(kOkText);
  dialog.setCancelButtonText(kCancelText);
  // Cancelling returns an empty string, the same as accepting an empty entry.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.textValue();
}

}  // namespace km52t
