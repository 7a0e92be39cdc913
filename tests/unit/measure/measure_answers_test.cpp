// The answer decoders: the raw fields of each answer through the sign rules,
// the reading scale and the display format; checks, short frames and ASCII
// fields that are not numbers.

#include <gtest/gtest.h>

#include "answer_frames.h"

namespace km52t::measure {
namespace {

using testing::Chars;
using testing::Lay;
using testing::ModbusAnswer;
using testing::ReadAllAnswer;

const Scale kDefault{};  // 250 V, 5 A, ratios 1: K = 1250

// The shown text of a box, or "-" when the answer does not fill it.
std::string At(const Decoded& d, int box) {
  for (const Reading& r : d.readings)
    if (r.box == box) return FormatReading(r.value);
  return "-";
}

std::optional<Decoded> Decode(Request r, const Bytes& bytes, const Scale& s = kDefault) {
  const testing::Frame f = Lay(bytes);
  return DecodeAnswer(r, f.buf, f.len, s);
}

// Registers 0048..0051 of the T6512K.
std::vector<std::uint16_t> Single(std::uint16_t v, std::uint16_t i, std::uint16_t p,
                                  std::uint16_t q, std::uint16_t s, std::uint16_t pf,
                                  std::uint16_t hz) {
  return {v, i, p, q, s, pf, hz, 0, 0, 0};
}

TEST(SinglePhaseAnswers, MeasureFieldsScaledAndSigned) {
  struct Case {
    std::uint16_t raw;
    double vk;
    std::string volt, power;  // the raw value as voltage and as active power
  } cases[] = {
      {8800, 1, "220.0", "1100.0"},       {8800, 100, "22000.0", "110000.0"},
      {0xFFFF, 1, "1638.375", "0.0"},  // power: FFFF is zero, voltage unsigned
      {0xFFFE, 1, "1638.35", "-0.125"},   {0x8000, 1, "819.2", "-4095.875"},  // -3.2767 x K
      {0x9C40, 1, "1000.0", "-3191.875"},
  };
  for (const Case& c : cases) {
    Scale s;
    s.VK = c.vk;
    auto d = Decode(Request::Measure1, ModbusAnswer(Single(c.raw, 0, c.raw, 0, 0, 0, 0)), s);
    ASSERT_TRUE(d) << c.raw;
    EXPECT_EQ(At(*d, 0), c.volt) << c.raw << " VK " << c.vk;
    EXPECT_EQ(At(*d, 12), c.power) << c.raw << " VK " << c.vk;
  }
  auto d = Decode(Request::Measure1,
                  ModbusAnswer(Single(8800, 5000, 3960, 0xFFFF - 1918, 4400, 10000, 4999)));
  ASSERT_TRUE(d);
  EXPECT_EQ(At(*d, 3), "2.5");
  EXPECT_EQ(At(*d, 12), "495.0");
  EXPECT_EQ(At(*d, 13), "-239.75");
  EXPECT_EQ(At(*d, 14), "550.0");
  EXPECT_EQ(At(*d, 15), "1.0");
  ASSERT_EQ(d->readings.back().box, kFreqBox);
  EXPECT_EQ(FormatFrequency(d->readings.back().value), "49.99");
  EXPECT_FALSE(d->energy);
}

TEST(SinglePhaseAnswers, EnergyCountersAndTotal) {
  auto d = Decode(Request::Energy1, ModbusAnswer({0x00A4, 0xCB80, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(d && d->energy);
  EXPECT_EQ(FormatReading(d->energy->fwd), "1250.0");  // 10800000 counts
  EXPECT_EQ(FormatReading(d->energy->rev), "0.0");
  EXPECT_EQ(FormatReading(d->energy->total), "1250.0");
  // 21600 counts are 2.5 kWh, 25920 are 3.0: the total goes negative.
  d = Decode(Request::Energy1, ModbusAnswer({0, 21600, 0, 25920, 0, 0, 0, 0}));
  ASSERT_TRUE(d && d->energy);
  EXPECT_EQ(FormatReading(d->energy->total), "-0.5");
}

TEST(SinglePhaseAnswers, ALateAnswerOfTheOtherRequestIsDropped) {
  // The ReadEnergy answer (21 bytes) while ReadMeasure's (25) is due.
  EXPECT_FALSE(Decode(Request::Measure1, ModbusAnswer({0, 100, 0, 0, 0, 0, 0, 0})));
  Bytes bad = ModbusAnswer(Single(8800, 0, 0, 0, 0, 0, 0));
  bad[4] ^= 1;
  EXPECT_FALSE(Decode(Request::Measure1, bad));
}

TEST(ThreePhaseAnswers, ModbusMeasureTotalsCarryAFactorThree) {
  // Registers 0040..0050.
  std::vector<std::uint16_t> regs(17, 0);
  regs[0] = 8800;  // A 220 V
  regs[1] = 8840;  // B 221 V
  regs[2] = 8780;  // C 219.5 V
  regs[3] = 3000;  // A 1.5 A
  regs[4] = 3200;
  regs[5] = 2800;
  regs[6] = 0x8000;  // total P
  regs[7] = 0xFFFF;  // total Q: zero
  regs[9] = 9500;
  regs[14] = 2400;  // phase A power
  regs[15] = 0xFFFF - 10;
  regs[16] = 0x8000;
  auto d = Decode(Request::Measure3, ModbusAnswer(regs));
  ASSERT_TRUE(d);
  EXPECT_EQ(At(*d, 0), "220.0");
  EXPECT_EQ(At(*d, 1), "221.0");
  EXPECT_EQ(At(*d, 2), "219.5");
  EXPECT_EQ(At(*d, 3), "1.5");
  EXPECT_EQ(At(*d, 12), "-12287.625");  // -3.2767 x 3 x 1250
  EXPECT_EQ(At(*d, 13), "0.0");
  EXPECT_EQ(At(*d, 14), "990.9");  // 220 x 1.5 + 221 x 1.6 + 219.5 x 1.4
  EXPECT_EQ(At(*d, 15), "0.95");
  EXPECT_EQ(At(*d, 6), "300.0");
  EXPECT_EQ(At(*d, 7), "-1.25");
  EXPECT_EQ(At(*d, 8), "-4095.875");
  EXPECT_EQ(At(*d, kFreqBox), "-");
}

TEST(ThreePhaseAnswers, ModbusScaleAndEnergy) {
  auto d = Decode(Request::Scale3, ModbusAnswer({0x6534, 0, 400, 25, 0x0106, 100, 20}));
  ASSERT_TRUE(d && d->scale);
  EXPECT_EQ(d->scale->vRange, "400");
  EXPECT_EQ(d->scale->iRange, "2.5");
  EXPECT_EQ(d->scale->vRatio, "100");
  EXPECT_EQ(d->scale->iRatio, "20");
  EXPECT_TRUE(d->readings.empty());

  d = Decode(Request::Energy3, ModbusAnswer({0x00A4, 0xCB80, 0x0000, 0x8000}));
  ASSERT_TRUE(d && d->energy);
  EXPECT_EQ(FormatReading(d->energy->fwd), "1250.0");
  EXPECT_DOUBLE_EQ(d->energy->rev, 32768 * 1250 / 10800000.0);
}

std::vector<std::uint16_t> ReadAllWords() {
  // Voltage and current of A, B, C; P, Q, PF; phase powers; Hz; unused; counters.
  return {8800, 3000, 8840, 3200, 8780, 2800,   0x8001, 0x8000, 9500, 2400,
          2560, 2240, 4999, 0,    0,    0x00A4, 0xCB80, 0,      21600};
}

TEST(ThreePhaseAnswers, ReadAllSignAndMagnitude) {
  auto d = Decode(Request::ReadAll, ReadAllAnswer(ReadAllWords()));
  ASSERT_TRUE(d && d->energy);
  EXPECT_EQ(At(*d, 0), "220.0");
  EXPECT_EQ(At(*d, 3), "1.5");
  EXPECT_EQ(At(*d, 12), "-0.375");  // 8001
  EXPECT_EQ(At(*d, 13), "0.0");     // 8000
  EXPECT_EQ(At(*d, 14), "990.9");
  EXPECT_EQ(At(*d, 6), "300.0");
  EXPECT_EQ(At(*d, kFreqBox), "49.99");
  EXPECT_EQ(FormatReading(d->energy->fwd), "1250.0");
  EXPECT_EQ(FormatReading(d->energy->total), "1247.5");

  Bytes noEnd = ReadAllAnswer(ReadAllWords());
  noEnd[44] = 0x0A;
  EXPECT_FALSE(Decode(Request::ReadAll, noEnd)) << "the sum is right, the end byte is not";
  Bytes badSum = ReadAllAnswer(ReadAllWords());
  badSum[43] ^= 1;
  EXPECT_FALSE(Decode(Request::ReadAll, badSum));
}

const std::string kAsciiMeasure =
    ">+0.8800+0.3000+0.8840+0.3200+0.8780+0.2800-0.0800 0.0400+0.9500\r";

TEST(ThreePhaseAnswers, AsciiMeasureSignsAndFields) {
  auto d = Decode(Request::AsciiMeasure, Chars(kAsciiMeasure));
  ASSERT_TRUE(d);
  EXPECT_EQ(At(*d, 0), "220.0");
  EXPECT_EQ(At(*d, 3), "1.5");
  EXPECT_EQ(At(*d, 1), "221.0");
  EXPECT_EQ(At(*d, 4), "1.6");
  EXPECT_EQ(At(*d, 12), "-300.0");  // "-": 0.08 x 3 x 1250
  EXPECT_EQ(At(*d, 13), "-150.0");  // a blank sign is negative too
  EXPECT_EQ(At(*d, 15), "0.95");
  EXPECT_EQ(At(*d, 14), "990.9");

  std::string other = kAsciiMeasure;
  other[50] = 'x';
  d = Decode(Request::AsciiMeasure, Chars(other));
  ASSERT_TRUE(d);
  EXPECT_EQ(At(*d, 13), "-150.0") << "any sign but + is negative";
}

TEST(ThreePhaseAnswers, AsciiFieldThatIsNoNumberDropsTheAnswer) {
  // Each broken position of the second field, and the last field's last digit.
  for (std::size_t pos : {9u, 10u, 11u, 14u, 63u}) {
    std::string s = kAsciiMeasure;
    s[pos] = pos == 10 ? '5' : '.';
    EXPECT_FALSE(Decode(Request::AsciiMeasure, Chars(s))) << pos;
  }
  std::string noise = kAsciiMeasure;
  noise[20] = '\xFF';
  EXPECT_FALSE(Decode(Request::AsciiMeasure, Chars(noise)));
  EXPECT_TRUE(Decode(Request::AsciiPhasePower, Chars(">+0.2400+0.2560-0.2240\r")));
  EXPECT_FALSE(Decode(Request::AsciiPhasePower, Chars(">+0.2400+0.2560-0.22A0\r")));
}

TEST(ThreePhaseAnswers, AsciiPhasePowerAndEnergy) {
  auto d = Decode(Request::AsciiPhasePower, Chars(">+0.2400+0.2560-0.2240\r"));
  ASSERT_TRUE(d);
  EXPECT_EQ(At(*d, 6), "300.0");
  EXPECT_EQ(At(*d, 7), "320.0");
  EXPECT_EQ(At(*d, 8), "-280.0");

  // 10800000 and 21600 counts; their AsciiSum is 8F.
  d = Decode(Request::AsciiEnergy, Chars(">00A4CB80000054608F\r"));
  ASSERT_TRUE(d && d->energy);
  EXPECT_EQ(FormatReading(d->energy->fwd), "1250.0");
  EXPECT_EQ(FormatReading(d->energy->rev), "2.5");
  EXPECT_FALSE(Decode(Request::AsciiEnergy, Chars(">00A4CB80000054608f\r")))
      << "lower-case sum digits";
  EXPECT_FALSE(Decode(Request::AsciiEnergy, Chars(">00A4CB80000054618F\r")));
}

// Each reading and energy is the exact decimal of field x scale, rounded half
// away from zero: single precision misses the last decimal of these, and a
// plain double rounds the exact halves (0.00075) down.
TEST(Precision, ReadingsAreExactToTheirLastDecimal) {
  Scale wide;  // K = 2.5e9
  wide.VK = 1000;
  wide.IK = 2000;
  Scale range25;  // the three-phase current range of 2.5 A
  range25.IR = 2.5;
  std::vector<std::uint16_t> current3(17, 0);
  current3[3] = 3;
  std::vector<std::uint16_t> readAll = ReadAllWords();
  readAll[1] = 3;  // phase A current
  readAll[15] = 0xFFFF;
  readAll[16] = 0xFFFF;
  const std::string phases = "+0.8801+0.3001+0.8801+0.3001+0.8801+0.3001";
  const struct {
    const char* name;
    Request request;
    Bytes answer;
    Scale scale;
    int box;  // 9 is the forward energy
    const char* text;
  } cases[] = {
      {"ASCII phase power", Request::AsciiPhasePower, Chars(">+0.5016+0.0000+0.0000\r"), kDefault,
       6, "627.0"},
      {"ASCII total power", Request::AsciiMeasure, Chars(">" + phases + "+0.2512 0.0000+0.9500\r"),
       kDefault, 12, "942.0"},
      {"ASCII apparent power", Request::AsciiMeasure,
       Chars(">" + phases + "+0.0000+0.0000+0.9500\r"), wide, 14, "1980885075.0"},
      {"ASCII current half", Request::AsciiMeasure,
       Chars(">+0.8800+0.0003+0.8800+0.0003+0.8800+0.0003+0.0000+0.0000+0.9500\r"), range25, 3,
       "0.0008"},
      {"ASCII energy", Request::AsciiEnergy, Chars(">FFFFFFFF00BC614E33\r"), kDefault, 9,
       "497102.6962"},
      {"MODBUS single-phase power", Request::Measure1,
       ModbusAnswer(Single(8800, 0, 12345, 0, 0, 0, 0)), wide, 12, "3086250000.0"},
      {"MODBUS single-phase energy", Request::Energy1,
       ModbusAnswer({0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0}), kDefault, 9, "497102.6962"},
      {"MODBUS current half", Request::Measure3, ModbusAnswer(current3), range25, 3, "0.0008"},
      {"MODBUS three-phase energy", Request::Energy3, ModbusAnswer({0xFFFF, 0xFFFF, 0, 0}),
       kDefault, 9, "497102.6962"},
      {"hexadecimal current half", Request::ReadAll, ReadAllAnswer(readAll), range25, 3, "0.0008"},
      {"hexadecimal energy", Request::ReadAll, ReadAllAnswer(readAll), kDefault, 9, "497102.6962"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = Decode(c.request, c.answer, c.scale);
    ASSERT_TRUE(d);
    if (c.box == 9) {
      ASSERT_TRUE(d->energy);
      EXPECT_EQ(FormatReading(d->energy->fwd), c.text);
    } else {
      EXPECT_EQ(At(*d, c.box), c.text);
    }
  }
}

TEST(ShortFrames, EachAnswerOneByteShortIsDroppedWhateverTheBufferHolds) {
  struct Case {
    Request request;
    Bytes answer;
    bool crOptional;
  } cases[] = {
      {Request::Measure1, ModbusAnswer(Single(8800, 0, 0, 0, 0, 0, 0)), false},
      {Request::Energy1, ModbusAnswer({0, 1, 0, 0, 0, 0, 0, 0}), false},
      {Request::Scale3, ModbusAnswer({0x6534, 0, 250, 50, 0x0106, 1, 1}), false},
      {Request::Measure3, ModbusAnswer(std::vector<std::uint16_t>(17, 100)), false},
      {Request::Energy3, ModbusAnswer({0, 1, 0, 0}), false},
      {Request::ReadAll, ReadAllAnswer(ReadAllWords()), false},
      {Request::AsciiMeasure, Chars(kAsciiMeasure), true},
      {Request::AsciiPhasePower, Chars(">+0.2400+0.2560-0.2240\r"), true},
      {Request::AsciiEnergy, Chars(">00A4CB80000054608F\r"), true},
  };
  for (const Case& c : cases) {
    // The whole answer stays in the buffer, as an earlier frame would leave it.
    testing::Frame f = Lay(c.answer);
    EXPECT_TRUE(DecodeAnswer(c.request, f.buf, f.len, kDefault));
    const std::int32_t needed = f.len - (c.crOptional ? 1 : 0);
    EXPECT_EQ(NeededLength(c.request), needed);
    EXPECT_TRUE(DecodeAnswer(c.request, f.buf, needed, kDefault)) << "without its CR";
    EXPECT_FALSE(DecodeAnswer(c.request, f.buf, needed - 1, kDefault));
    EXPECT_FALSE(DecodeAnswer(c.request, f.buf, 0, kDefault));
  }
}

}  // namespace
}  // namespace km52t::measure
