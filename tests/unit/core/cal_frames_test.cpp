/*
 * Checks the byte frames of the calibration commands. Plain commands are a fixed five-byte frame
 * that ends in the command code. The phase and power commands add a channel byte and a value.
 * Out-of-range input, and codes that are not plain commands, yield no frame at all.
 */
#include "calib/cal_frames.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace km52t::cal {
namespace {

using testing::HexText;

// Renders a built frame as hex text, or "nothing" when the builder refused, so both outcomes
// compare as one string.
std::string Text(const std::optional<Bytes>& f) {
  return f ? HexText(*f) : "nothing";
}

TEST(CalFrames, PlainCommands) {
  const struct {
    CalCommand c;
    const char* bytes;
  } cases[] = {
      {CalCommand::CalStopEnergy, "61 6C 69 00 00"},
      {CalCommand::CalVoltDcOffset, "61 6C 69 00 01"},
      {CalCommand::CalVoltAcGain, "61 6C 69 00 02"},
      {CalCommand::CalVoltAcOffset, "61 6C 69 00 03"},
      {CalCommand::CalCurrDcOffset, "61 6C 69 00 04"},
      {CalCommand::CalCurrAcGain, "61 6C 69 00 05"},
      {CalCommand::CalCurrAcOffset, "61 6C 69 00 06"},
      {CalCommand::CalSaveVoltCurr, "61 6C 69 00 07"},
      {CalCommand::CalSavePhasePower, "61 6C 69 00 0C"},
      {CalCommand::CalReset, "61 6C 69 00 0D"},
      {CalCommand::CalReadEeprom, "61 6C 69 00 10"},
      {CalCommand::CalClearEeprom, "61 6C 69 00 11"},
      {CalCommand::CalInitVolt, "61 6C 69 00 FE"},
      {CalCommand::CalInitCurr, "61 6C 69 00 FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Text(CalPlain(c.c)), c.bytes);
  }
  // The two commands with a channel and a value, and codes never sent.
  for (int code : {0x0B, 0x0E, 0x08, 0x09, 0x0A, 0x0F, 0x12, 0x80, 0xFD}) {
    SCOPED_TRACE(code);
    // Any code outside the listed set, cast straight into the enum, gives std::nullopt instead of
    // a frame.
    EXPECT_EQ(CalPlain(static_cast<CalCommand>(code)), std::nullopt);
  }
}

// CalPhase sends the channel and the value as one byte each, so both must lie in 0..255. CalPower
// sends a channel byte and then the value as three big-endian bytes, so the value must lie in
// 0..16777215: 100000 = 0x0186A0 becomes 01 86 A0. Negative values, 16777216 and 2^40 all give
// nothing.
TEST(CalFrames, PhaseAndPower) {
  const struct {
    const char* name;
    std::optional<Bytes> frame;
    const char* bytes;
  } cases[] = {
      {"phase 3, 200", CalPhase(3, 200), "61 6C 69 00 0B 03 C8"},
      {"phase 0, 0", CalPhase(0, 0), "61 6C 69 00 0B 00 00"},
      {"phase 255, 255", CalPhase(255, 255), "61 6C 69 00 0B FF FF"},
      {"phase channel 256", CalPhase(256, 0), "nothing"},
      {"phase value 256", CalPhase(0, 256), "nothing"},
      {"phase negative channel", CalPhase(-1, 0), "nothing"},
      {"phase negative value", CalPhase(0, -1), "nothing"},
      {"power 1, 100000", CalPower(1, 100000), "61 6C 69 00 0E 01 01 86 A0"},
      {"power 16777215", CalPower(1, 16777215), "61 6C 69 00 0E 01 FF FF FF"},
      {"power 65536", CalPower(0, 65536), "61 6C 69 00 0E 00 01 00 00"},
      {"power 256", CalPower(255, 256), "61 6C 69 00 0E FF 00 01 00"},
      {"power 0", CalPower(0, 0), "61 6C 69 00 0E 00 00 00 00"},
      {"power 16777216", CalPower(1, 16777216), "nothing"},
      {"power negative", CalPower(1, -1), "nothing"},
      {"power channel 256", CalPower(256, 1), "nothing"},
      {"power negative channel", CalPower(-1, 1), "nothing"},
      {"power huge", CalPower(1, 1LL << 40), "nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(c.frame), c.bytes);
  }
}

}  // namespace
}  // namespace km52t::cal
