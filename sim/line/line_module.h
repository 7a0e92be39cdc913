#pragma once
// Simulated modules at the far end of a SimulatedLine, on the line's clock:
// each module hears every byte the program writes, at the rate the program's
// port had, and its replies go back at the module's own rate. The modules
// count energy up to the last byte they heard.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "link/serial/simulated_line.h"
#include "sim/lib/module.h"
#include "toolkit/clock.h"

namespace sim {

class LineModule {
 public:
  LineModule(km52t::Clock& clock, km52t::SimulatedLine& line, Module& module);
  ~LineModule();
  LineModule(const LineModule&) = delete;
  LineModule& operator=(const LineModule&) = delete;

  // Another module on the same line.
  void addModule(Module& module);
  // Silence between a request's last byte and the answer. By default 3.5
  // characters at the module's rate, as a MODBUS RTU slave keeps it.
  void setAnswerDelayUs(std::int64_t us) { answerDelayUs_ = us; }

 private:
  void hear(std::uint8_t b, int baud);
  void send(const Reply& r);

  km52t::Clock& clock_;
  km52t::SimulatedLine& line_;
  std::vector<Module*> modules_;
  std::optional<std::int64_t> answerDelayUs_;
  std::int64_t lastUs_ = 0;  // when the modules last counted energy
  std::set<km52t::Clock::Handle> pending_;
};

}  // namespace sim
