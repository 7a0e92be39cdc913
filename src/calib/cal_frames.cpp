/*
 * Builds calibration frames from the four lead-in bytes and the command byte. The fourteen plain
 * commands need nothing more, while CalPhase and CalPower range-check and append a channel and a
 * value. Out-of-range input gives nothing rather than a cut-down byte.
 */
#include "calib/cal_frames.h"

namespace km52t::cal {

namespace {

Bytes LeadIn(CalCommand c) {
  // Five bytes: the lead-in and then the command code.
  return {kLeadIn[0], kLeadIn[1], kLeadIn[2], kLeadIn[3], static_cast<std::uint8_t>(c)};
}

bool InByteRange(long long v) {
  return v >= 0 && v <= 255;
}

}  // namespace

std::optional<Bytes> CalPlain(CalCommand c) {
  // Every enumerator is listed; a code outside the enum skips the switch and gives nothing.
  switch (c) {
    case CalCommand::CalStopEnergy:
    case CalCommand::CalVoltDcOffset:
    case CalCommand::CalVoltAcGain:
    case CalCommand::CalVoltAcOffset:
    case CalCommand::CalCurrDcOffset:
    case CalCommand::CalCurrAcGain:
    case CalCommand::CalCurrAcOffset:
    case CalCommand::CalSaveVoltCurr:
    case CalCommand::CalSavePhasePower:
    case CalCommand::CalReset:
    case CalCommand::CalReadEeprom:
    case CalCommand::CalClearEeprom:
    case CalCommand::CalInitVolt:
    case CalCommand::CalInitCurr:
      return LeadIn(c);
    case CalCommand::CalPhase:
    case CalCommand::CalPower:
      break;
  }
  // CalPhase, CalPower and codes that are never sent.
  return std::nullopt;
}

std::optional<Bytes> CalPhase(long long channel, long long value) {
  // Both numbers are checked before anything is built, so -1 or 256 gives nothing instead of
  // wrapping to a byte.
  if (!InByteRange(channel) || !InByteRange(value)) return std::nullopt;
  Bytes f = LeadIn(CalCommand::CalPhase);
  f.push_back(static_cast<std::uint8_t>(channel));
  f.push_back(static_cast<std::uint8_t>(value));
  return f;
}

std::optional<Bytes> CalPower(long long channel, long long value) {
  // 16777215 is the most three bytes hold. For example, 70000 becomes 70000 / 65536 = 1, 4464 /
  // 256 = 17 and 4464 % 256 = 112, so the frame ends in 01 11 70.
  if (!InByteRange(channel) || value < 0 || value > 16777215) return std::nullopt;
  Bytes f = LeadIn(CalCommand::CalPower);
  f.push_back(static_cast<std::uint8_t>(channel));
  f.push_back(static_cast<std::uint8_t>(value / 65536));
  f.push_back(static_cast<std::uint8_t>(value % 65536 / 256));
  f.push_back(static_cast<std::uint8_t>(value % 256));
  return f;
}

}  // namespace km52t::cal
