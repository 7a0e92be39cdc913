#pragma once
// Command line of km52t-sim: the module, its line, and the values it
// measures. Usage() says it all.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/module_model.h"
#include "sim/lib/live_values.h"

namespace sim {

struct Options {
  km52t::Model model = km52t::Model::T6512K;
  std::uint8_t address = 1;
  int baud = 9600;
  std::string link;  // empty: no symlink
  // What the module measures: the defaults, with what the command line gives.
  LiveValues live;
  bool help = false;  // --help: print Usage() and serve nothing
};

// Gives nothing and a reason in error when the arguments are not usable.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string Usage();

}  // namespace sim
