#pragma once
// The three-phase measurement window on the hexadecimal protocol, and the way
// from its "设备校准" through the operator login to the calibration window.

#include "forms/measure/measure_fixture.h"

namespace km52t {

class CalibTest : public MeasureTest {
 protected:
  CalibTest() : measure(open(Model::T6534K, 1, 2)) {}

  OperatorCalibration& calib() { return program->calibration(); }

  // "设备校准", then the boxes typed.
  frmLogin& typeLogin(const QString& user, const QString& password, MeasureForm* from = nullptr) {
    (from ? from : &measure)->Menu4_3->trigger();
    EXPECT_NE(calib().login(), nullptr);
    frmLogin& login = *calib().login();
    login.txtUserName->setText(user);
    login.txtPassword->setText(password);
    return login;
  }

  Form6& openCalibration(MeasureForm* from = nullptr) {
    typeLogin(QString::fromStdString(Settings().operatorUser), QStringLiteral("Gorbyxtine"), from)
        .cmdOK->click();
    EXPECT_NE(calib().calibration(), nullptr);
    return *calib().calibration();
  }

  // The calibration frames the module heard since the last call.
  std::vector<Bytes> heard() {
    at(clock.nowUs() / 1000 + 100);
    std::vector<Bytes> out(module->calibrationFrames().begin() + taken_,
                           module->calibrationFrames().end());
    taken_ = module->calibrationFrames().size();
    return out;
  }

  // "设备校准" of the three-phase window.
  bool threePhaseEntryEnabled() { return form5().Menu4_3->isEnabled(); }

  MeasureForm& measure;

 private:
  std::size_t taken_ = 0;
};

}  // namespace km52t
