/*
 * Makes the login and calibration windows on demand through two slots, whose factories wire each
 * window's callback back to this object. The factories hold settings and port by reference, so
 * both must outlive this object.
 */
#include "calib/operator_calibration.h"

namespace km52t {

OperatorCalibration::OperatorCalibration(FormRegistry& registry, Dialogs& dialogs,
                                         const Settings& settings, MSComm& port)
    : registry_(registry),
      dialogs_(dialogs),
      login_([this, &settings] {
        auto w = std::make_unique<frmLogin>(registry_, settings, dialogs_);
        w->onPassed = [this] { passed(); };
        return w;
      }),
      calibration_([this, &port] {
        auto w = std::make_unique<Form6>(registry_, port, dialogs_);
        w->onClosed = [this] { setThreePhaseEntryEnabled(true); };
        return w;
      }) {}

void OperatorCalibration::showLogin() {
  registry_.showForm(login_.get());
}

// The calibration window is shown before the login is hidden, and the three-phase entry stays
// disabled until the calibration window reports its close.
void OperatorCalibration::passed() {
  registry_.showForm(calibration_.get());
  if (frmLogin* w = login_.live()) registry_.hideForm(*w);
  setThreePhaseEntryEnabled(false);
}

void OperatorCalibration::hideLoginAndCalibration() {
  if (frmLogin* w = login_.live()) registry_.hideForm(*w);
  if (Form6* w = calibration_.live()) registry_.hideForm(*w);
}

void OperatorCalibration::setThreePhaseEntryEnabled(bool on) {
  if (threePhaseEntry_) threePhaseEntry_->setEnabled(on);
}

}  // namespace km52t
