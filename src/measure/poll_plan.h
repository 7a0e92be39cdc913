#pragma once
// Which request each tick of a measurement window sends, under which step
// value its answer is decoded, which reading groups stay blank when it goes
// unanswered, and how long it waits for its answer.

#include <cstdint>
#include <span>

#include "link/bytes.h"

namespace km52t::measure {

enum class Request {
  Measure1,         // MODBUS ReadMeasure of the T6512K
  Energy1,          // MODBUS ReadEnergy, 8 registers
  Scale3,           // MODBUS ReadScale
  Measure3,         // MODBUS ReadMeasure of the T6534K
  Energy3,          // MODBUS ReadEnergy, 4 registers
  AsciiMeasure,     // "#aaA"
  AsciiPhasePower,  // "#aaP"
  AsciiEnergy,      // "#aaZ"
  ReadAll,          // hexadecimal ReadAll
};

// Reading groups: measurement, phase power, energy.
enum Group : std::uint8_t { kGroupA = 1, kGroupB = 2, kGroupC = 4 };

// How the TX line shows a request.
enum class TxShape { ByteList, Joined, Chars };

struct PollStep {
  Request request;
  std::uint8_t blanks;  // groups emptied when the answer does not come
};

struct Cycle {
  std::span<const PollStep> steps;  // step n is steps[n - 1]
  TxShape shape;
  // One request on every tick, whose answer is taken whatever the step
  // counter holds (the step counter stays 1).
  bool anyStep = false;
};

// The single-phase window always speaks MODBUS; the three-phase window by
// its protocol (1 ASCII, 2 hexadecimal, 3 MODBUS). Nothing for no protocol.
const Cycle* CycleFor(bool threePhase, std::uint8_t protocol);

// The step counter after step `cStep` (1 .. size) was sent.
std::uint8_t NextStep(const Cycle& cycle, std::uint8_t cStep);
// The step whose answer is due while the counter holds `cStep`, which the
// send has already advanced past it. Nothing while acquisition is off.
const PollStep* AnsweredStep(const Cycle& cycle, std::uint8_t cStep);

Bytes RequestBytes(Request request, std::uint8_t address);

// The answer time-out of one request and the poll pace of a whole cycle at
// `baud` with a frame-end gap of `gapMs` (link/poll_timing.h).
int TimeOutMs(Request request, int baud, int gapMs);
int PaceMs(const Cycle& cycle, int baud, int gapMs);

}  // namespace km52t::measure
