#pragma once
// frmLogin, the operator login in front of the calibration window. The typed
// user name must equal the configured one exactly; the password is checked
// against its salted hash and never shown, kept elsewhere or logged.

#include <QLabel>
#include <array>
#include <functional>

#include "shared/settings.h"
#include "toolkit/command_button.h"
#include "toolkit/dialogs.h"
#include "toolkit/popup_form.h"
#include "toolkit/text_box.h"

namespace km52t {

class frmLogin : public PopupForm {
  Q_OBJECT
 public:
  frmLogin(FormRegistry& registry, const Settings& settings, Dialogs& dialogs);

  // A right user name with the right password; the window is still shown.
  std::function<void()> onPassed;

  std::array<QLabel*, 2> lblLabels{};
  TextBox* txtUserName;
  TextBox* txtPassword;
  CommandButton* cmdOK;
  CommandButton* cmdCancel;

 private:
  void check();

  const Settings& settings_;
  Dialogs& dialogs_;
};

}  // namespace km52t
