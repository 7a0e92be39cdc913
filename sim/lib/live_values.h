#pragma once
// What a module measures, in physical units. The defaults sit on the grid of
// the default ranges (250 V, 5 A, ratios 1), so they come back unrounded.

#include <array>

namespace sim {

struct SinglePhase {
  double volts = 220.0;
  double amps = 2.5;
  double watts = 495.0;
  double vars = 239.75;
  double voltAmps = 550.0;
  double powerFactor = 0.9;
  double hertz = 50.0;
};

struct ThreePhase {
  std::array<double, 3> volts{220.0, 221.0, 219.5};  // phases A, B, C
  std::array<double, 3> amps{1.5, 1.6, 1.4};
  std::array<double, 3> watts{300.0, 320.0, 280.0};
  double totalWatts = 900.0;
  double totalVars = 150.0;
  double powerFactor = 0.95;
  double hertz = 50.0;
};

// Each model reads only its own half.
struct LiveValues {
  SinglePhase single;
  ThreePhase three;
};

}  // namespace sim
