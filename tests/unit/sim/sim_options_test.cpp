// The command line of km52t-sim.

#include <gtest/gtest.h>

#include "sim/tool/options.h"

namespace sim {
namespace {

using Args = std::vector<std::string>;

// The three options every run needs, the model plus address 7 and rate 2400, followed by the given
// extras.
Args With(const char* model, Args more) {
  Args args{"--model", model, "--address", "7", "--baud", "2400"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SimOptions, ModuleAndLine) {
  std::string error;
  // --link takes a path, kept as given.
  const auto o = ParseOptions(With("T6534K", {"--link", "/tmp/x"}), error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->model, km52t::Model::T6534K);
  EXPECT_EQ(o->address, 7);
  EXPECT_EQ(o->baud, 2400);
  EXPECT_EQ(o->link, "/tmp/x");
  EXPECT_FALSE(o->help);
  // Nothing measured was given: the module's defaults.
  const LiveValues defaults;
  EXPECT_EQ(o->live.three.volts, defaults.three.volts);
  // With no measured values given, both halves of live equal a default-built LiveValues.
  EXPECT_EQ(o->live.single.hertz, defaults.single.hertz);
}

TEST(SimOptions, HelpNeedsNothingElse) {
  // --help is taken wherever it stands, even next to an --address missing its value, which
  // otherwise fails.
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--model", "T6512K", "--help"},
                           Args{"--help", "--address"}}) {
    std::string error;
    const auto o = ParseOptions(args, error);
    ASSERT_TRUE(o) << args[0] << ": " << error;
    EXPECT_TRUE(o->help);
    // A help request leaves the error text empty.
    EXPECT_EQ(error, "");
  }
}

TEST(SimOptions, UsageNamesEveryOptionWithItsDefault) {
  // Every option must appear in the usage text.
  const std::string usage = Usage();
  for (const char* option : {"--model", "--address", "--baud", "--link", "--help", "--volts",
                             "--amps", "--watts", "--vars", "--va", "--pf", "--hz"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // The defaults are matched with their newline, so each must end its usage line.
  EXPECT_NE(usage.find("default 220 | 220,221,219.5\n"), std::string::npos) << usage;
  EXPECT_NE(usage.find("default 550\n"), std::string::npos) << usage;
}

TEST(SimOptions, SinglePhaseValues) {
  std::string error;
  const auto o =
      ParseOptions(With("T6512K", {"--volts", "230.5", "--amps", "1.25", "--watts", "-100",
                                   "--vars", "40", "--va", "120", "--pf", "-0.8", "--hz", "49.99"}),
                   error);
  ASSERT_TRUE(o) << error;
  // On the T6512K all seven values land in live.single, --va as voltAmps and --pf as powerFactor.
  const SinglePhase& s = o->live.single;
  EXPECT_DOUBLE_EQ(s.volts, 230.5);
  EXPECT_DOUBLE_EQ(s.amps, 1.25);
  EXPECT_DOUBLE_EQ(s.watts, -100);
  EXPECT_DOUBLE_EQ(s.vars, 40);
  EXPECT_DOUBLE_EQ(s.voltAmps, 120);
  EXPECT_DOUBLE_EQ(s.powerFactor, -0.8);
  EXPECT_DOUBLE_EQ(s.hertz, 49.99);
}

TEST(SimOptions, ThreePhaseValuesPerPhaseOrForAll) {
  std::string error;
  // The options may come before the model they depend on.
  Args args{"--volts", "230,231,229", "--amps", "2", "--watts", "100,200,-50"};
  const Args module = With("T6534K", {"--vars", "-30", "--pf", "0.5", "--hz", "60"});
  args.insert(args.end(), module.begin(), module.end());
  // The value options come before --model here and are still checked against the T6534K.
  const auto o = ParseOptions(args, error);
  ASSERT_TRUE(o) << error;
  const ThreePhase& t = o->live.three;
  EXPECT_EQ(t.volts, (std::array<double, 3>{230, 231, 229}));
  // One --amps value is copied to all three phases.
  EXPECT_EQ(t.amps, (std::array<double, 3>{2, 2, 2}));
  EXPECT_EQ(t.watts, (std::array<double, 3>{100, 200, -50}));
  // totalWatts is the sum of the phase watts, 100 + 200 - 50 = 250, while --vars sets the total
  // directly.
  EXPECT_DOUBLE_EQ(t.totalWatts, 250);
  EXPECT_DOUBLE_EQ(t.totalVars, -30);
  EXPECT_DOUBLE_EQ(t.powerFactor, 0.5);
  EXPECT_DOUBLE_EQ(t.hertz, 60);
  EXPECT_EQ(o->live.single.volts, LiveValues().single.volts) << "the other model's half stays";
}

TEST(SimOptions, RefusesWhatCannotBeUsed) {
  struct Case {
    Args args;
    std::string error;
  };
  // Each case pins the exact message: a missing --baud, missing values, an out-of-range address or
  // rate, unknown options even before --model, malformed numbers, value counts that do not fit the
  // model, and limits such as --hz above 327.67.
  const Case cases[] = {
      {{"--model", "T6512K", "--address", "1"}, "--model, --address and --baud are required"},
      {{"--model"}, "--model needs a value"},
      {With("T6512K", {"--volts"}), "--volts needs a value"},
      {With("T6512K", {"--address", "0"}), "the address must be 1..255, not 0"},
      {With("T6512K", {"--baud", "38400"}),
       "the baud rate must be 1200, 2400, 4800, 9600 or 19200, not 38400"},
      {With("T6512K", {"--colour", "red"}), "unknown option --colour"},
      {With("T6512K", {"--bogus"}), "unknown option --bogus"},
      {{"--bogus", "--model", "T6512K"}, "unknown option --bogus"},
      {With("T6512K", {"--volts", "230V"}),
       "--volts needs a number or three separated by commas, not 230V"},
      {With("T6512K", {"--volts", "230,"}),
       "--volts needs a number or three separated by commas, not 230,"},
      {With("T6512K", {"--hz", "nan"}),
       "--hz needs a number or three separated by commas, not nan"},
      {With("T6512K", {"--volts", "230,231,229"}),
       "the T6512K has one phase: --volts takes one value"},
      {With("T6534K", {"--amps", "1,2"}), "--amps takes one value or three (phases A, B, C)"},
      {With("T6534K", {"--pf", "0.5,0.6,0.7"}), "--pf takes one value on the T6534K"},
      {With("T6534K", {"--va", "100"}),
       "--va is for the T6512K only: the T6534K sends no apparent power"},
      {With("T6512K", {"--volts", "-1"}), "--volts must be 0 or more, not -1"},
      {With("T6534K", {"--amps", "1,-2,1"}), "--amps must be 0 or more, not -2"},
      {With("T6512K", {"--pf", "1.01"}), "--pf must be -1 to 1, not 1.01"},
      {With("T6512K", {"--hz", "327.68"}), "--hz must be 0 to 327.67, not 327.68"},
  };
  for (const Case& c : cases) {
    std::string error;
    // A refusal gives no options and writes its message into error.
    EXPECT_FALSE(ParseOptions(c.args, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace sim
