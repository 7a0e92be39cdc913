#include "toolkit/form.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>

#include "toolkit/form_registry.h"

namespace km52t {

Form::Form(FormRegistry& registry, const QString& name)
    : QMainWindow(nullptr), registry_(registry) {
  setObjectName(name);
  registry_.add(*this);
}

Form::~Form() {
  registry_.remove(*this);
}

void Form::activate() {
  registry_.activate(*this);
}

bool Form::pressDialogKey(int qtKey) {
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    // A focused button takes Enter itself, as on the desktop it came from.
    if (auto* focused = qobject_cast<CommandButton*>(focusWidget());
        focused && focused->isEnabled()) {
      focused->click();
      return true;
    }
    if (default_ && default_->isEnabled()) {
      default_->click();
      return true;
    }
  } else if (qtKey == Qt::Key_Escape) {
    if (cancel_ && cancel_->isEnabled()) {
      cancel_->click();
      return true;
    }
  }
  return false;
}

bool Form::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) registry_.windowSystemActivated(*this);
  return QMainWindow::event(event);
}

void Form::closeEvent(QCloseEvent* event) {
  if (registry_.ending() || onCloseRequest())
    event->accept();
  else
    event->ignore();
}

void Form::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Minimising is no hiding: the window keeps its place.
  if (event->spontaneous()) return;
  registry_.hidden(*this);
  // A hidden window needs no picture of itself; the next show paints anew.
  if (QBackingStore* store = backingStore()) store->resize(QSize(1, 1));
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (pressDialogKey(event->key())) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace km52t
