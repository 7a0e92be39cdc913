#pragma once
// The answers of the poll cycle, from the receive buffer into the values the
// reading boxes show. A frame is dropped, with nothing decoded, when it fails
// its check or is shorter than the last position its decoder reads: no value
// ever comes from bytes an earlier, longer frame left behind it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/bytes.h"
#include "measure/poll_plan.h"
#include "measure/reading_scale.h"

namespace km52t::measure {

// Boxes 0..15 are Text1(0)..Text1(15); the frequency goes to Text7.
inline constexpr int kFreqBox = 16;

struct Reading {
  int box;
  double value;
  friend bool operator==(const Reading&, const Reading&) = default;
};

struct Energies {
  double fwd, rev, total;  // kWh
};

// The module's ranges and ratios as the four boxes take them.
struct ScaleTexts {
  std::string vRange, iRange, vRatio, iRatio;
};

struct Decoded {
  std::vector<Reading> readings;  // in the order they are shown
  std::optional<Energies> energy;
  std::optional<ScaleTexts> scale;
};

// The answer to `request` in b[0 .. frameLen - 1], scaled with `scale`.
std::optional<Decoded> DecodeAnswer(Request request, const RxBuffer& b, std::int32_t frameLen,
                                    const Scale& scale);

// Bytes an answer must hold before its decoder reads it. The ASCII answers
// need not carry their closing CR, which no reader looks at.
std::int32_t NeededLength(Request request);
// Bytes of the module's whole answer on the line, an ASCII answer's closing
// CR included.
int AnswerLength(Request request);

// An ASCII reading at b[p..p+6]: a sign character, then a digit, a point and
// four digits.
bool AsciiFieldShaped(const RxBuffer& b, std::size_t p);

}  // namespace km52t::measure
