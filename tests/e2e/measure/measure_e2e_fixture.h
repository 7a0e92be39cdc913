#pragma once
// The measurement windows on a real line: the program through the port
// set-up window, the module's address put into the found-address list as a
// search would leave it, then "设备检测".

#include "e2e/detect/sim_detect_fixture.h"
#include "link/module_model.h"

namespace km52t {

class MeasureE2E : public SimDetectE2E {
 protected:
  // option: the three-phase protocol (1 ASCII, 2 hexadecimal, 3 MODBUS).
  MeasureForm& enter(Model model, std::uint8_t address, int option = 3) {
    const bool three = model == Model::T6534K;
    ok("9600B", three ? "T6534K" : "T6512K");
    DetectionForm& d = three ? static_cast<DetectionForm&>(form3()) : form2();
    if (three) {
      OptionButton* options[] = {d.Option1, d.Option2, d.Option3};
      options[option - 1]->click();
    }
    state().ModAddr[0] = address;
    state().cModCount = 1;
    state().ModelText = three ? "6534" : "6512";
    d.Menu4->setEnabled(true);
    d.Menu4->trigger();
    MeasureForm& f = three ? static_cast<MeasureForm&>(program->form5()) : program->form4();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Combo1->Text(), QString::number(address));
    return f;
  }

  // Starts acquisition, lets `requests` go out and their answers be taken,
  // then stops before the next one.
  bool acquire(MeasureForm& f, int requests, int deadlineMs) {
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    const bool done =
        waitFor([&] { return f.Text2->Text().count("RX: ") >= requests && state().cRxReady == 0; },
                deadlineMs);
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    return done;
  }

  static QString box(const MeasureForm& f, int i) {
    return f.Text1[static_cast<std::size_t>(i)]->Text();
  }
};

}  // namespace km52t
