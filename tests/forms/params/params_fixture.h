#pragma once
// A parameter window on the manual clock, reached from its detection window
// with one simulated module on the line.

#include "forms/detect/detection_fixture.h"
#include "params/params_form.h"
#include "test_bytes.h"

// Failures show the text, not the characters' codes.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace km52t {

class ParamsTest : public DetectionTest {
 protected:
  // The module on the line (a fresh one on a later call, the port staying
  // open), the protocol chosen (three-phase), the found addresses listed,
  // then "参数设置" of the detection window.
  ParamsForm& open(Model model, std::uint8_t address, int option = 3,
                   std::vector<std::uint8_t> found = {}) {
    const bool single = model == Model::T6512K;
    DetectionForm& detection = single ? form2() : form3();
    if (!module) {
      connect(model, address, 9600);
    } else {
      onLine.reset();
      module = std::make_unique<sim::Module>(model, address, 9600);
      onLine = std::make_unique<sim::LineModule>(clock, *line, *module);
    }
    // Only the detection window stays, as when the user comes from it.
    for (Form* w :
         std::initializer_list<Form*>{&form2(), &form3(), &program->form7(), &program->form8()})
      if (w != &detection) program->registry().hideForm(*w);
    program->registry().showForm(detection);
    if (!single) chooseProtocol(option);
    if (found.empty()) found = {address};
    for (std::size_t i = 0; i < found.size(); ++i) state().ModAddr[i] = found[i];
    state().cModCount = static_cast<std::uint8_t>(found.size());
    state().ModelText = single ? "6512" : "6534";  // no model warning
    detection.Menu6->setEnabled(true);
    detection.Menu6->trigger();
    ParamsForm& f = single ? static_cast<ParamsForm&>(program->form7())
                           : static_cast<ParamsForm&>(program->form8());
    EXPECT_TRUE(f.isVisible());
    takeWrites();
    return f;
  }

  // Long enough for a request, its answer, the frame gap and a tick.
  void settle() { clock.advance(400); }
  // Past the one-second lock of the request buttons.
  void unlock() { clock.advance(1000); }

  // A frame from the far end, as a module would send it at 9600 baud.
  void inject(const Bytes& frame) {
    line->farEndSend(frame, 9600);
    settle();
  }

  static Bytes Hex(std::string_view text) { return testing::Hex(text); }
  static Bytes Chars(std::string_view text) { return testing::Chars(text); }

  // Enters the operation password through the menu.
  void password(ParamsForm& f, const QString& typed, bool right) {
    dialogs.answerInput(typed);
    if (!right) dialogs.answer(MsgResult::Ok);
    f.Menu6->trigger();
  }
};

}  // namespace km52t
