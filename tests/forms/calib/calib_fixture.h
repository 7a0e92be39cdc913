#pragma once
// The program on the manual clock with a T6534K on the line, and the way
// through the operator login to the calibration window.

#include <QAction>

#include "forms/detect/detection_fixture.h"

namespace km52t {

class CalibTest : public DetectionTest {
 protected:
  CalibTest() {
    connect(Model::T6534K, 1, 9600);
    calib().setThreePhaseEntry(&threePhaseEntry);
  }

  OperatorCalibration& calib() { return program->calibration(); }

  // Shows the login and types into its boxes.
  frmLogin& typeLogin(const QString& user, const QString& password) {
    calib().showLogin();
    frmLogin& login = *calib().login();
    login.txtUserName->setText(user);
    login.txtPassword->setText(password);
    return login;
  }

  Form6& openCalibration() {
    typeLogin(QString::fromStdString(Settings().operatorUser), QStringLiteral("Gorbyxtine"))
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

  // Stands in for "设备校准" of the three-phase window.
  QAction threePhaseEntry{QStringLiteral("设备校准")};

 private:
  std::size_t taken_ = 0;
};

}  // namespace km52t
