#pragma once
// The way to the calibration window: "设备校准" of a measurement window shows
// the operator login, a correct login shows the calibration window. Both
// windows are made on first use and made anew after their close box.

#include <QAction>
#include <QPointer>

#include "calib/calibration_form.h"
#include "calib/login_form.h"
#include "link/serial/mscomm.h"
#include "shared/settings.h"
#include "toolkit/dialogs.h"
#include "toolkit/form_registry.h"

namespace km52t {

class OperatorCalibration {
 public:
  OperatorCalibration(FormRegistry& registry, Dialogs& dialogs, const Settings& settings,
                      MSComm& port);

  // "设备校准" of the three-phase window: a correct login disables it and
  // closing the calibration window enables it again, whichever window led there.
  void setThreePhaseEntry(QAction* entry) { threePhaseEntry_ = entry; }

  void showLogin();
  // Leaving the measurement window ("返回", "参数设置") hides both windows, so
  // that no login is passed later over a window it was not asked from. The
  // login keeps what was typed, as after Cancel.
  void hideLoginAndCalibration();

  // The live windows, or nullptr.
  frmLogin* login() const { return login_.live(); }
  Form6* calibration() const { return calibration_.live(); }

 private:
  void passed();
  void setThreePhaseEntryEnabled(bool on);

  FormRegistry& registry_;
  Dialogs& dialogs_;
  QPointer<QAction> threePhaseEntry_;
  FormSlot<frmLogin> login_;
  FormSlot<Form6> calibration_;
};

}  // namespace km52t
