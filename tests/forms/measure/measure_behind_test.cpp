// A measurement window keeps decoding its answers while the login, the
// calibration or the About window is in front of it: none of them takes the
// window number.

#include "measure_fixture.h"

namespace km52t {
namespace {

// Checks that a measurement window keeps decoding answers while a login, calibration or About
// window is in front of it. bringToFront reaches each of these through the window's own menus:
// Menu5 opens About, Menu4_3 opens the login, and submitting the login opens calibration. Each
// case then changes the simulated voltage and waits two poll ticks. Box 0 must show the new
// reading while cWindow still holds the measurement window's number (4 single-phase, 5
// three-phase) and the front window stays visible and active.
enum class Front { Login, Calibration, About };

struct BehindCase {
  const char* name;
  Model model;
  int option;  // the three-phase protocol
  Front front;
};

void PrintTo(const BehindCase& c, std::ostream* os) {
  *os << c.name;
}

class MeasureBehind : public MeasureTest, public ::testing::WithParamInterface<BehindCase> {
 protected:
  // The window in front, reached through the measurement window's menus.
  Form* bringToFront(MeasureForm& f, Front front) {
    if (front == Front::About) {
      f.Menu5->trigger();
      return program->about().window();
    }
    OperatorCalibration& calib = program->calibration();
    f.Menu4_3->trigger();
    frmLogin* login = calib.login();
    // A null login is returned as it is, so the test's ASSERT_NE stops the case before anything
    // dereferences it.
    if (front == Front::Login || login == nullptr) return login;
    login->txtUserName->setText(QString::fromStdString(Settings().operatorUser));
    login->txtPassword->setText(QStringLiteral("Gorbyxtine"));
    login->cmdOK->click();
    return calib.calibration();
  }
};

TEST_P(MeasureBehind, AnswersAreStillShownBelow) {
  const BehindCase& c = GetParam();
  const bool three = c.model == Model::T6534K;
  MeasureForm& f = open(c.model, 1, c.option);
  startAndRun(f, 300);
  ASSERT_EQ(Box(f, 0), "220.0");

  Form* front = bringToFront(f, c.front);
  ASSERT_NE(front, nullptr);
  EXPECT_TRUE(front->isVisible());
  EXPECT_EQ(program->registry().activeForm(), front);
  EXPECT_EQ(state().cWindow, three ? 5 : 4);

  double& volts = three ? module->live().three.volts[0] : module->live().single.volts;
  volts = 123.4;
  // Two ticks, each 300 ms past its second, leave time for a request to go out and for its answer
  // carrying the changed voltage to arrive.
  at(nextTick(300));
  at(nextTick(300));
  // The expected text is 123.4 turned into the module's raw fraction of its own full scale, then
  // multiplied by 250, the scale the window's range boxes give.
  EXPECT_EQ(Box(f, 0), Shown(Sent(123.4, module->voltScale()), 250));
  EXPECT_TRUE(front->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MeasureBehind,
    ::testing::Values(BehindCase{"SingleLogin", Model::T6512K, 3, Front::Login},
                      BehindCase{"SingleCalibration", Model::T6512K, 3, Front::Calibration},
                      BehindCase{"SingleAbout", Model::T6512K, 3, Front::About},
                      BehindCase{"ThreeHexLogin", Model::T6534K, 2, Front::Login},
                      BehindCase{"ThreeHexCalibration", Model::T6534K, 2, Front::Calibration},
                      BehindCase{"ThreeHexAbout", Model::T6534K, 2, Front::About}),
    [](const ::testing::TestParamInfo<BehindCase>& info) { return info.param.name; });

}  // namespace
}  // namespace km52t
