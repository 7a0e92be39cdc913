#pragma once
// A request that a module carries out: the answer as it goes out without a
// fault, and the changes the module makes to itself. One function per
// protocol builds it, each in its own file.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "link/bytes.h"

namespace sim {

class Module;

struct Changes {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> registers;  // register, value
  std::optional<std::uint8_t> address;
  std::optional<std::uint8_t> baudCode;
  bool clearEnergy = false;
};

struct Outcome {
  km52t::Bytes answer;
  Changes changes;
  bool modbus = false;  // an exception answer can stand in for it
};

// nullopt: the request is not for this module, or not one it carries out.
std::optional<Outcome> ModbusOutcome(const Module& m, const km52t::Bytes& req);
std::optional<Outcome> HexOutcome(const Module& m, const km52t::Bytes& req);
std::optional<Outcome> AsciiOutcome(const Module& m, const km52t::Bytes& req);

}  // namespace sim
