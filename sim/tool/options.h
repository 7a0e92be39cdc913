#pragma once
// Command line of km52t-sim:
//   km52t-sim --model T6512K|T6534K --address N --baud RATE [--link PATH]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/module_model.h"

namespace sim {

struct Options {
  km52t::Model model = km52t::Model::T6512K;
  std::uint8_t address = 1;
  int baud = 9600;
  std::string link;  // empty: no symlink
};

// Gives nothing and a reason in error when the arguments are not usable.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

inline constexpr const char* kUsage =
    "usage: km52t-sim --model T6512K|T6534K --address N --baud RATE [--link PATH]\n"
    "  N is 1..255, RATE one of 1200 2400 4800 9600 19200\n";

}  // namespace sim
