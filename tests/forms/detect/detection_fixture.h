#pragma once
// A program on the manual clock with one simulated module on the line.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/serial/simulated_line.h"
#include "sim/lib/module.h"
#include "sim/line/line_module.h"
#include "toolkit/scripted_dialogs.h"

namespace km52t {

class DetectionTest : public ::testing::Test {
 protected:
  DetectionTest() : dialogs([](const std::string& why) { ADD_FAILURE() << why; }) {
    clock.setTimeOfDay({10, 20, 30});
    auto device = std::make_unique<SimulatedLine>(clock);
    line = device.get();
    line->addPath("/dev/ttyS0");
    program = std::make_unique<Program>(Settings(), PortMap(), clock, &dialogs, std::move(device),
                                        [this] { ++quits; });
    program->registry().setFollowWindowSystem(false);
    program->start();
  }

  // A module on the line, then the port set-up window's OK.
  void connect(Model model, std::uint8_t address, int moduleBaud, const char* rate = "9600B") {
    module = std::make_unique<sim::Module>(model, address, moduleBaud);
    onLine = std::make_unique<sim::LineModule>(clock, *line, *module);
    program->form1().Combo2->setText(rate);
    program->form1().Combo3->setText(model == Model::T6512K ? "T6512K" : "T6534K");
    program->form1().Command2->click();
  }

  DetectionForm& form2() { return program->form2(); }
  DetectionForm& form3() { return program->form3(); }
  ProgramState& state() { return program->state(); }

  // Advances the clock to an absolute time in ms.
  void at(std::int64_t ms) { clock.advanceUs(ms * 1000 - clock.nowUs()); }

  // The bytes of every write since the last call.
  std::vector<Bytes> takeWrites() {
    std::vector<Bytes> out;
    for (const auto& w : line->written()) out.push_back(w.bytes);
    line->clearWritten();
    return out;
  }

  // Every write's time and size, to compare two runs of one session.
  std::string writeTimes() const {
    std::string out;
    for (const auto& w : line->written())
      out += std::to_string(w.atUs) + ':' + std::to_string(w.bytes.size()) + ' ';
    return out;
  }

  // Advances millisecond by millisecond to an absolute time, sampling after each.
  template <typename Sample>
  void traceTo(std::int64_t ms, std::vector<std::string>& trace, Sample sample) {
    while (clock.nowUs() < ms * 1000) {
      clock.advance(1);
      trace.push_back(sample());
    }
  }

  void chooseProtocol(int option) {
    OptionButton* b[] = {form3().Option1, form3().Option2, form3().Option3};
    b[option - 1]->click();
  }

  ManualClock clock;
  ScriptedDialogs dialogs;
  SimulatedLine* line = nullptr;
  std::unique_ptr<Program> program;
  std::unique_ptr<sim::Module> module;
  std::unique_ptr<sim::LineModule> onLine;
  int quits = 0;
};

}  // namespace km52t
