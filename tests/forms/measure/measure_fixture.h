#pragma once
// A measurement window on the manual clock, reached as the user reaches it:
// a search of the detection window finds the simulated module, then
// "设备检测".

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "forms/detect/detection_fixture.h"
#include "link/hex_frames.h"
#include "link/modbus_frames.h"
#include "shared/number_format.h"
#include "sim/lib/raw_fields.h"
#include "support/frame_end_hook.h"

// Failures show the text, not the characters' codes.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace km52t {

inline QString Box(const MeasureForm& f, int i) {
  return f.Text1[static_cast<std::size_t>(i)]->Text();
}

// A reading as the window must show it: the raw field's fraction times the
// scale the window's boxes give.
inline QString Shown(double fraction, double scale) {
  return QString::fromStdString(FormatReading(fraction * scale));
}

// The fraction a module sends for a value of a full scale.
inline double Sent(double value, double fullScale) {
  return sim::raw::Counts(sim::raw::Fraction(value, fullScale)) / 10000.0;
}

class MeasureTest : public DetectionTest {
 protected:
  // option: the three-phase protocol (1 ASCII, 2 hexadecimal, 3 MODBUS);
  // baud: the rate of the module and of the port set-up window.
  MeasureForm& open(Model model, std::uint8_t address, int option = 3, int baud = 9600) {
    connect(model, address, baud, (std::to_string(baud) + "B").c_str());
    const bool three = model == Model::T6534K;
    DetectionForm& d = three ? static_cast<DetectionForm&>(form3()) : form2();
    if (three) chooseProtocol(option);
    d.Text1->setText(QString::number(address));
    d.Text2->setText(QString::number(address));
    d.Command1->click();
    clock.advance(3000);
    EXPECT_EQ(state().cModCount, 1);
    d.Menu4->trigger();
    clock.advance(300);  // the detection window's model check
    takeWrites();
    MeasureForm& f = three ? static_cast<MeasureForm&>(program->form5()) : program->form4();
    EXPECT_TRUE(f.isVisible());
    return f;
  }

  Form4& form4() { return program->form4(); }
  Form5& form5() { return program->form5(); }

  // The time of the next poll tick (the windows' poll timers run from the
  // program's start, on whole seconds), plus ms.
  std::int64_t nextTick(std::int64_t ms = 0) const {
    return (clock.nowUs() / 1000000 + 1) * 1000 + ms;
  }
  // Clicks "开始采集" and runs to `ms` after the first request.
  void startAndRun(MeasureForm& f, std::int64_t ms) {
    f.Command1->click();
    at(nextTick(ms));
  }

  // Text7 and every reading box, each with the text it shows now.
  static std::vector<std::pair<TextBox*, QString>> boxTexts(const MeasureForm& f) {
    std::vector<std::pair<TextBox*, QString>> shown{{f.Text7, f.Text7->Text()}};
    for (TextBox* b : f.Text1)
      if (b) shown.emplace_back(b, b->Text());
    return shown;
  }

  // Every frame as the frame end handed it over.
  void recordFrames() {
    test::AfterFrameEnd(program->form1(), [this] {
      const ProgramState& s = state();
      frames.emplace_back(s.RxBuf.begin(), s.RxBuf.begin() + s.RxFrameLen);
    });
  }
  std::vector<Bytes> frames;
};

}  // namespace km52t
