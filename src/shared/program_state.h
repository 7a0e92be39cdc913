#pragma once
// The program-wide variables through which the windows meet. One instance,
// owned by Program and passed down by reference.

#include <array>
#include <cstdint>
#include <string>

#include "link/bytes.h"
#include "link/crc16.h"

namespace km52t {

struct ProgramState {
  // Link: written by reception and frame end.
  RxBuffer RxBuf{};
  std::int32_t RxCount = 0;
  // Length of the frame last handed over, fixed at its frame end. A decoder
  // drops a frame shorter than the last position it reads, so no value comes
  // from bytes an earlier frame left in RxBuf.
  std::int32_t RxFrameLen = 0;
  std::uint8_t cRxReady = 0;
  std::uint8_t cWindow = 0;
  std::uint8_t cPortOpen = 0;

  // Address detection.
  std::array<std::uint8_t, 256> ModAddr{};
  std::uint8_t cModCount = 0;
  std::string ModelText;
  std::uint8_t cQuery = 0;
  std::uint8_t cQueryCount = 0;
  std::string ComSettings;

  // Live measurement: 1 while a poll request waits for its answer.
  std::uint8_t cWait = 0;

  // Last decoded energies, kWh.
  double EnergyFwd = 0.0;
  double EnergyRev = 0.0;
  double EnergyTotal = 0.0;

  // The line a sender or the frame end builds before appending it.
  std::string LogLine;

  // The CRC register every request builder and answer check shares.
  Crc16 crc;
};

}  // namespace km52t
