#pragma once
// Raw calibration frames: 61 6C 69 00, the command code and, for two commands,
// a channel and a value. No address, no checksum, no terminator.

#include <cstdint>
#include <optional>

#include "link/bytes.h"

namespace km52t::cal {

enum class CalCommand : std::uint8_t {
  CalStopEnergy = 0x00,
  CalVoltDcOffset = 0x01,
  CalVoltAcGain = 0x02,
  CalVoltAcOffset = 0x03,
  CalCurrDcOffset = 0x04,
  CalCurrAcGain = 0x05,
  CalCurrAcOffset = 0x06,
  CalSaveVoltCurr = 0x07,
  CalPhase = 0x0B,
  CalSavePhasePower = 0x0C,
  CalReset = 0x0D,
  CalPower = 0x0E,
  CalReadEeprom = 0x10,
  CalClearEeprom = 0x11,
  CalInitVolt = 0xFE,
  CalInitCurr = 0xFF,
};

inline constexpr std::uint8_t kLeadIn[4] = {0x61, 0x6C, 0x69, 0x00};

// One of the fourteen plain commands: 5 bytes. Gives nothing for CalPhase and
// CalPower, which carry a channel and a value.
std::optional<Bytes> CalPlain(CalCommand c);
// 7 bytes; channel and value 0..255, else nothing.
std::optional<Bytes> CalPhase(long long channel, long long value);
// 9 bytes; channel 0..255, value 0..16777215 sent high byte first, else nothing.
std::optional<Bytes> CalPower(long long channel, long long value);

}  // namespace km52t::cal
