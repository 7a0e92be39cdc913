#pragma once
// The base of every window: a top-level window without an owner, shown
// modeless and hidden with everything kept. Its registry tells it when it
// becomes the program's active window after another window of the program
// (onActivate), and it may refuse a close request (onCloseRequest). Enter
// presses its default button and Esc its cancel button while they are enabled.

#include <QMainWindow>
#include <QPointer>

#include "toolkit/command_button.h"

namespace km52t {

class FormRegistry;

class Form : public QMainWindow {
  Q_OBJECT
 public:
  // The registry must outlive the form.
  Form(FormRegistry& registry, const QString& name);
  ~Form() override;

  FormRegistry& registry() const { return registry_; }

  // This window becomes the program's active window, as when the user clicks
  // it; onActivate runs unless it already was.
  void activate();

  void setDefaultButton(CommandButton* button) { default_ = button; }
  void setCancelButton(CommandButton* button) { cancel_ = button; }
  // Enter or Esc on this window: true when a button took it.
  bool pressDialogKey(int qtKey);

 protected:
  virtual void onActivate() {}
  // Close box or system menu: false keeps the window open. Not asked when the
  // program ends.
  virtual bool onCloseRequest() { return true; }

  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class FormRegistry;

  FormRegistry& registry_;
  QPointer<CommandButton> default_;
  QPointer<CommandButton> cancel_;
};

}  // namespace km52t
