#pragma once
// The program with km52t-sim serving one module on COM1.

#include <memory>
#include <string>

#include "detect_e2e_fixture.h"
#include "support/sim_process.h"

namespace km52t {

class SimDetectE2E : public DetectE2E {
 protected:
  // Starts the module ("T6512K" or "T6534K") and the program; false when
  // km52t-sim gave no line.
  bool startWithModule(const char* model, int address, int baud) {
    sim = std::make_unique<sim::e2e::SimProcess>(std::vector<std::string>{
        "--model", model, "--address", std::to_string(address), "--baud", std::to_string(baud)});
    if (sim->path().empty()) return false;
    startProgram(sim->path());
    return true;
  }

  // Outlives the program (see DetectE2E::TearDown).
  std::unique_ptr<sim::e2e::SimProcess> sim;
};

}  // namespace km52t
