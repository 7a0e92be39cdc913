/*
 * Holds the fixed poll cycles of the measurement windows and the arithmetic on their step counter.
 * CycleFor picks one of four static cycles; the window sends step cStep and advances the counter
 * with NextStep, and when an answer arrives AnsweredStep looks one step back to find the request
 * it answers and the groups to blank. RequestBytes builds each request's frame. TimeOutMs derives
 * a request's answer wait from that frame's length, and PaceMs derives the poll pace from the
 * slowest request of a cycle.
 */
#include "measure/poll_plan.h"

#include <algorithm>

#include "link/ascii_frames.h"
#include "link/hex_frames.h"
#include "link/modbus_frames.h"
#include "link/poll_timing.h"
#include "measure/measure_answers.h"

namespace km52t::measure {
namespace {

constexpr PollStep kSingle[] = {{Request::Measure1, kGroupA}, {Request::Energy1, kGroupC}};
constexpr PollStep kAscii[] = {{Request::AsciiMeasure, kGroupA},
                               {Request::AsciiPhasePower, kGroupB},
                               {Request::AsciiEnergy, kGroupC}};
// A single request fetches everything, so a missed answer blanks all three groups at once.
constexpr PollStep kHex[] = {{Request::ReadAll, kGroupA | kGroupB | kGroupC}};
// The ranges and ratios keep their values when ReadScale goes unanswered.
constexpr PollStep kModbus3[] = {
    {Request::Scale3, 0}, {Request::Measure3, kGroupA | kGroupB}, {Request::Energy3, kGroupC}};

const Cycle kSingleCycle{kSingle, TxShape::ByteList};
const Cycle kAsciiCycle{kAscii, TxShape::Chars};
// Only the hexadecimal cycle sets anyStep.
const Cycle kHexCycle{kHex, TxShape::Joined, true};
const Cycle kModbus3Cycle{kModbus3, TxShape::Joined};

}  // namespace

// Protocol 0 or anything above 3 gives null, so the window neither sends nor decodes.
const Cycle* CycleFor(bool threePhase, std::uint8_t protocol) {
  if (!threePhase) return &kSingleCycle;
  switch (protocol) {
    case 1:
      return &kAsciiCycle;
    case 2:
      return &kHexCycle;
    case 3:
      return &kModbus3Cycle;
    default:
      return nullptr;
  }
}

// For a three-step cycle the counter goes 1 to 2, 2 to 3, then 3 % 3 + 1 back to 1; with anyStep
// it stays as it was.
std::uint8_t NextStep(const Cycle& cycle, std::uint8_t cStep) {
  if (cycle.anyStep) return cStep;
  return static_cast<std::uint8_t>(cStep % cycle.steps.size() + 1);
}

const PollStep* AnsweredStep(const Cycle& cycle, std::uint8_t cStep) {
  if (cycle.anyStep) return &cycle.steps[0];
  const std::size_t n = cycle.steps.size();
  // 0 means acquisition is off. Example for three steps: cStep 2 gives (2 + 3 - 2) % 3 = 0, the
  // first step; cStep 1 gives 2, the last step.
  if (cStep == 0 || cStep > n) return nullptr;
  // The counter names the request after the answered one.
  return &cycle.steps[(cStep + n - 2) % n];
}

Bytes RequestBytes(Request request, std::uint8_t address) {
  switch (request) {
    case Request::Measure1:
      return modbus::ReadMeasure(Model::T6512K, address);
    case Request::Energy1:
      return modbus::ReadEnergy(Model::T6512K, address);
    case Request::Scale3:
      return modbus::ReadScale(address);
    case Request::Measure3:
      return modbus::ReadMeasure(Model::T6534K, address);
    case Request::Energy3:
      return modbus::ReadEnergy(Model::T6534K, address);
    case Request::AsciiMeasure:
      return ascii::ReadMeasure(address);
    case Request::AsciiPhasePower:
      return ascii::ReadPhasePower(address);
    case Request::AsciiEnergy:
      return ascii::ReadEnergy(address);
    case Request::ReadAll:
      return hexp::ReadAll(address);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

int TimeOutMs(Request request, int baud, int gapMs) {
  // The frame is built for address 0 and only its byte count is used.
  const int sent = static_cast<int>(RequestBytes(request, 0).size());
  return AnswerTimeOutMs(sent, AnswerLength(request), baud, gapMs);
}

int PaceMs(const Cycle& cycle, int baud, int gapMs) {
  int longest = 0;
  // An empty cycle leaves longest at 0.
  for (const PollStep& step : cycle.steps)
    longest = std::max(longest, TimeOutMs(step.request, baud, gapMs));
  return PollPaceMs(longest);
}

}  // namespace km52t::measure
