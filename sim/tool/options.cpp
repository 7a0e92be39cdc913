#include "sim/tool/options.h"

#include <charconv>

#include "sim/lib/module.h"

namespace sim {

namespace {

std::optional<long> Number(const std::string& s) {
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool model = false, address = false, baud = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (name == "--model") {
      if (value == "T6512K") {
        o.model = km52t::Model::T6512K;
      } else if (value == "T6534K") {
        o.model = km52t::Model::T6534K;
      } else {
        error = "unknown model " + value;
        return std::nullopt;
      }
      model = true;
    } else if (name == "--address") {
      const std::optional<long> n = Number(value);
      if (!n || *n < 1 || *n > 255) {
        error = "the address must be 1..255, not " + value;
        return std::nullopt;
      }
      o.address = static_cast<std::uint8_t>(*n);
      address = true;
    } else if (name == "--baud") {
      const std::optional<long> n = Number(value);
      if (!n || CodeOfBaud(static_cast<int>(*n)) == 0) {
        error = "the baud rate must be 1200, 2400, 4800, 9600 or 19200, not " + value;
        return std::nullopt;
      }
      o.baud = static_cast<int>(*n);
      baud = true;
    } else if (name == "--link") {
      if (value.empty()) {
        error = "--link needs a path";
        return std::nullopt;
      }
      o.link = value;
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
  }
  if (!model || !address || !baud) {
    error = "--model, --address and --baud are required";
    return std::nullopt;
  }
  return o;
}

}  // namespace sim
