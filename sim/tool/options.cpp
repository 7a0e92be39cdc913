/*
 * Parses the simulator's command line into Options and builds its usage text. Each argument is
 * looked up in a table of line options and a table of measured quantities. Line options are
 * checked and stored at once. Measured values are only collected, because the model, which may
 * come later on the line, decides how many values they take. Once the loop ends, each collected
 * quantity is range-checked and written into LiveValues through the member pointers its table row
 * holds.
 */
#include "sim/tool/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "sim/lib/module.h"

namespace sim {

namespace {

// from_chars must consume every character, so "9600x" or an empty string gives nothing, and so
// does a value too large for long.
std::optional<long> Number(const std::string& s) {
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> Decimal(const std::string& s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Infinity and NaN are refused, so every value stored is finite.
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "230" or "230,231,229": one value, or one per phase.
std::optional<std::vector<double>> Decimals(const std::string& s) {
  std::vector<double> out;
  std::size_t from = 0;
  for (;;) {
    // With no comma left, comma is npos and substr takes the rest of s. An empty piece, as in
    // "230,,229" or a trailing comma, fails in Decimal. Apply checks the count.
    const std::size_t comma = s.find(',', from);
    const std::optional<double> v = Decimal(s.substr(from, comma - from));
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// A measured quantity on the command line. Where a model has no such value
// its member is null; phased quantities of the T6534K take one value for all
// three phases or one per phase.
struct Quantity {
  const char* option;
  const char* value;  // the usage text's name for the value
  const char* what;
  const char* range;  // what the range check asks for
  double min, max;
  // Each row sets at most one of three and perPhase; --va sets neither.
  double SinglePhase::*single;
  double ThreePhase::*three;  // a total or a value of the whole module
  std::array<double, 3> ThreePhase::*perPhase;
};

// A finite value never falls outside -kAny..kAny, so quantities with these bounds never fail the
// range check, and their empty range text is never shown.
constexpr double kAny = std::numeric_limits<double>::max();

const Quantity kQuantities[] = {
    {"--volts", "V", "voltage in V", "0 or more", 0, kAny, &SinglePhase::volts, nullptr,
     &ThreePhase::volts},
    {"--amps", "A", "current in A", "0 or more", 0, kAny, &SinglePhase::amps, nullptr,
     &ThreePhase::amps},
    {"--watts", "W", "active power in W", "", -kAny, kAny, &SinglePhase::watts, nullptr,
     &ThreePhase::watts},
    {"--vars", "VAR", "reactive power in var (T6534K: total)", "", -kAny, kAny, &SinglePhase::vars,
     &ThreePhase::totalVars, nullptr},
    {"--va", "VA", "apparent power in VA (T6512K only)", "0 or more", 0, kAny,
     &SinglePhase::voltAmps, nullptr, nullptr},
    {"--pf", "PF", "power factor, -1 to 1", "-1 to 1", -1, 1, &SinglePhase::powerFactor,
     &ThreePhase::powerFactor, nullptr},
    // Hundredths of a hertz travel in 15 bits in the hexadecimal protocol.
    {"--hz", "F", "frequency in Hz, 0 to 327.67", "0 to 327.67", 0, 327.67, &SinglePhase::hertz,
     &ThreePhase::hertz, nullptr},
};

// What an option sets; every option but --help takes a value.
enum class Setting { Model, Address, Baud, Link, Measured };

struct Named {
  Setting setting;
  const Quantity* quantity;  // set for Measured, and only for it
};

// The options of the module and its line; the measured ones are kQuantities.
constexpr std::pair<const char*, Setting> kLineOptions[] = {{"--model", Setting::Model},
                                                            {"--address", Setting::Address},
                                                            {"--baud", Setting::Baud},
                                                            {"--link", Setting::Link}};

// Names must match exactly, so "--baud=9600" or an abbreviation is unknown.
std::optional<Named> FindOption(const std::string& name) {
  for (const auto& [option, setting] : kLineOptions)
    if (name == option) return Named{setting, nullptr};
  for (const Quantity& q : kQuantities)
    if (name == q.option) return Named{Setting::Measured, &q};
  return std::nullopt;
}

// %g keeps six significant digits: 327.67 prints as 327.67, and 1234567 as 1.23457e+06.
std::string Shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Every value is range-checked before anything is written, so a quantity that fails leaves live
// unchanged. The model then picks the target: the T6512K takes exactly one value through single, a
// phased T6534K quantity takes one value or three, and any other T6534K quantity takes one value
// through three.
bool Apply(const Quantity& q, const std::vector<double>& values, km52t::Model model,
           LiveValues& live, std::string& error) {
  const std::string name = q.option;
  for (double v : values) {
    if (v < q.min || v > q.max) {
      error = name + " must be " + q.range + ", not " + Shown(v);
      return false;
    }
  }
  if (model == km52t::Model::T6512K) {
    if (values.size() != 1) {
      error = "the T6512K has one phase: " + name + " takes one value";
      return false;
    }
    live.single.*q.single = values[0];
    return true;
  }
  if (q.perPhase) {
    if (values.size() != 1 && values.size() != 3) {
      error = name + " takes one value or three (phases A, B, C)";
      return false;
    }
    std::array<double, 3>& phases = live.three.*q.perPhase;
    // One value fills all phases: --volts 230 gives 230,230,230.
    for (std::size_t p = 0; p < 3; ++p) phases[p] = values[values.size() == 1 ? 0 : p];
    // The total is what the phases add up to.
    if (q.perPhase == &ThreePhase::watts) live.three.totalWatts = phases[0] + phases[1] + phases[2];
    return true;
  }
  if (!q.three) {
    error = name + " is for the T6512K only: the T6534K sends no apparent power";
    return false;
  }
  if (values.size() != 1) {
    error = name + " takes one value on the T6534K";
    return false;
  }
  live.three.*q.three = values[0];
  return true;
}

// Reads a default-constructed LiveValues. It shows the single-phase default, then after a bar the
// phases or the T6534K value; --va shows only the first.
std::string Defaults(const Quantity& q) {
  const LiveValues live;
  std::string s = Shown(live.single.*q.single);
  if (q.perPhase) {
    const std::array<double, 3>& p = live.three.*q.perPhase;
    s += " | " + Shown(p[0]) + "," + Shown(p[1]) + "," + Shown(p[2]);
  } else if (q.three) {
    s += " | " + Shown(live.three.*q.three);
  }
  return s;
}

// Pads but never truncates, so a longer text pushes the next column right.
std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

// --help returns at once, so an error after it is never reported. A repeated line option keeps its
// last value. A repeated quantity is applied once for each time it is given, in order, so its last
// value also wins.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool model = false, address = false, baud = false;
  std::vector<std::pair<const Quantity*, std::vector<double>>> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      o.help = true;
      return o;
    }
    const std::optional<Named> option = FindOption(name);
    if (!option) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    // Any next argument is taken as the value: "--link --baud" makes the link "--baud".
    const std::string& value = args[++i];
    switch (option->setting) {
      case Setting::Model:
        if (value == "T6512K") {
          o.model = km52t::Model::T6512K;
        } else if (value == "T6534K") {
          o.model = km52t::Model::T6534K;
        } else {
          error = "unknown model " + value;
          return std::nullopt;
        }
        model = true;
        break;
      case Setting::Address: {
        const std::optional<long> n = Number(value);
        if (!n || *n < 1 || *n > 255) {
          error = "the address must be 1..255, not " + value;
          return std::nullopt;
        }
        o.address = static_cast<std::uint8_t>(*n);
        address = true;
        break;
      }
      case Setting::Baud: {
        const std::optional<long> n = Number(value);
        // A rate is accepted only where CodeOfBaud gives a non-zero code.
        if (!n || CodeOfBaud(static_cast<int>(*n)) == 0) {
          error = "the baud rate must be 1200, 2400, 4800, 9600 or 19200, not " + value;
          return std::nullopt;
        }
        o.baud = static_cast<int>(*n);
        baud = true;
        break;
      }
      case Setting::Link:
        if (value.empty()) {
          error = "--link needs a path";
          return std::nullopt;
        }
        o.link = value;
        break;
      case Setting::Measured: {
        std::optional<std::vector<double>> values = Decimals(value);
        if (!values) {
          error = name + " needs a number or three separated by commas, not " + value;
          return std::nullopt;
        }
        given.emplace_back(option->quantity, std::move(*values));
        break;
      }
    }
  }
  // Quantities are applied only here, so "--volts 1,2,3 --model T6534K" works whatever the order.
  if (!model || !address || !baud) {
    error = "--model, --address and --baud are required";
    return std::nullopt;
  }
  // The model decides how many values a quantity takes.
  for (const auto& [q, values] : given)
    if (!Apply(*q, values, o.model, o.live, error)) return std::nullopt;
  return o;
}

std::string Usage() {
  std::string s =
      "usage: km52t-sim --model T6512K|T6534K --address N --baud RATE [--link PATH]\n"
      "                 [measured values]\n"
      "  --model        the module: T6512K (single-phase) or T6534K (three-phase)\n"
      "  --address N    its bus address, 1..255\n"
      "  --baud RATE    its baud rate: 1200, 2400, 4800, 9600 or 19200\n"
      "  --link PATH    also make PATH a symbolic link to the device\n"
      "  --help         this text\n"
      "Measured values, in physical units. On the T6534K a voltage, current or\n"
      "active power given once holds for all three phases; \"230,231,229\" gives\n"
      "phases A, B and C, and the total active power is the sum of the phases.\n"
      "The module sends them as fractions of its ranges and ratios (250 V, 5 A and\n"
      "ratios 1 at start), so a value beyond what a field carries arrives clamped.\n";
  s += Padded("", 55) + "default T6512K | T6534K\n";
  for (const Quantity& q : kQuantities)
    s += Padded(Padded(std::string("  ") + q.option + " " + q.value, 17) + q.what, 55) +
         "default " + Defaults(q) + "\n";
  return s;
}

}  // namespace sim
