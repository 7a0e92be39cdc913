// The MODBUS RTU side of both models, against the requests and checks of the
// protocol core.

#include <gtest/gtest.h>

#include "link/crc16.h"
#include "link/modbus_frames.h"
#include "sim/lib/module.h"
#include "sim_test_support.h"

namespace {

using km52t::Check;
using km52t::Model;
using namespace sim::testing;
namespace mb = km52t::modbus;

TEST(ModbusAnswers, AnswerBytesOfTheExamples) {
  struct Case {
    const char* what;
    Model model;
    std::uint8_t address;
    km52t::Bytes request;
    const char* answer;
  };
  // An empty answer text marks a case checked by its fields instead of by fixed bytes.
  const Case cases[] = {
      {"T6512K model", Model::T6512K, 1, mb::ReadModel(1), "01 03 02 65 12 13 19"},
      {"broadcast, own address", Model::T6512K, 1, mb::ReadModel(0), "01 03 02 65 12 13 19"},
      {"T6534K model", Model::T6534K, 1, mb::ReadModel(1), ""},
      {"T6512K clear", Model::T6512K, 5, mb::ClearEnergy(5), "05 10 00 0C 00 08 00 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Module m(c.model, c.address, 9600);
    Line line(m);
    const km52t::Bytes got = line.answer(c.request);
    if (*c.answer != '\0') {
      EXPECT_EQ(got, Hex(c.answer));
    } else {
      // 7 bytes: address, function, byte count, the 16-bit model and the CRC.
      ASSERT_EQ(got.size(), 7u);
      EXPECT_EQ(mb::CheckReadModel(Rx(got)), Check::Ok);
      EXPECT_EQ(mb::ReadModelFields(Rx(got)).model, 0x6534);
    }
  }
}

TEST(ModbusAnswers, SinglePhaseParamsAndEnergyAsTheParameterWindowReadsThem) {
  sim::Module m(Model::T6512K, 5, 9600);
  // The fixed bytes below pin how the ratios, auto upload and forward count set here are encoded.
  m.setRatios(10, 20);
  m.setAutoUpload(600);
  m.setEnergyCounts(0x2A30, 0);
  Line line(m);
  EXPECT_EQ(line.answer(mb::ReadParams(Model::T6512K, 5)),
            Hex("05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 47"));
  m.setRatios(1, 1);
  EXPECT_EQ(line.answer(mb::ReadEnergy(Model::T6512K, 5)),
            Hex("05 03 10 00 00 2A 30 00 00 00 00 00 00 00 00 00 00 00 00 7F 73"));
  // The three-phase energy answer has byte count 08 against the single-phase 10, so it holds 8
  // data bytes instead of 16.
  sim::Module three(Model::T6534K, 5, 9600);
  three.setEnergyCounts(0x2A30, 0);
  Line line3(three);
  EXPECT_EQ(line3.answer(mb::ReadEnergy(Model::T6534K, 5)),
            Hex("05 03 08 00 00 2A 30 00 00 00 00 C7 29"));
}

TEST(ModbusAnswers, SinglePhaseMeasurementsDecodeToTheLiveValues) {
  sim::Module m(Model::T6512K, 7, 9600);
  m.setRatios(2, 4);  // full scales 500 V and 20 A, K = 10000
  m.live().single = {230.0, 3.0, -1234.0, 456.0, 1500.0, -0.8, 49.99};
  Line line(m);
  const km52t::Bytes a = line.answer(mb::ReadMeasure(Model::T6512K, 7));
  ASSERT_EQ(a.size(), 25u);
  ASSERT_EQ(mb::CheckReadMeasure(Model::T6512K, Rx(a)), Check::Ok);
  const double k = 10000.0;
  // Volts as a fraction of 500 in units of 1/10000: 230 V gives 4600 counts.
  EXPECT_NEAR(U16At(a, 3) / 10000.0 * 500, 230.0, 1e-9);
  EXPECT_NEAR(U16At(a, 5) / 10000.0 * 20, 3.0, 1e-9);
  // Powers are ones' complement fractions of K: -1234 W is -1234 counts, raw 65535 - 1234 =
  // 0xFB2D.
  EXPECT_NEAR(OnesComplementValue(U16At(a, 7)) / 10000.0 * k, -1234.0, 1e-9);
  EXPECT_NEAR(OnesComplementValue(U16At(a, 9)) / 10000.0 * k, 456.0, 1e-9);
  EXPECT_NEAR(OnesComplementValue(U16At(a, 11)) / 10000.0 * k, 1500.0, 1e-9);
  // The power factor has no scale: -0.8 is -8000 counts.
  EXPECT_NEAR(OnesComplementValue(U16At(a, 13)) / 10000.0, -0.8, 1e-9);
  // Frequency in hundredths, read unsigned: 49.99 is 4999.
  EXPECT_EQ(U16At(a, 15), 4999);
}

TEST(ModbusAnswers, ThreePhaseScaleAndMeasurementsDecodeToTheLiveValues) {
  sim::Module m(Model::T6534K, 31, 19200);
  m.setRanges(400, 15);  // 400 V, 1.5 A, K = 600
  m.live().three = {
      {230.0, 220.0, 240.0}, {1.2, 0.9, 1.05}, {150.0, -60.0, 90.0}, 180.0, -90.0, 0.75, 50.5};
  Line line(m);

  // The scale answer reports the ranges as set, with 15 standing for 1.5 A, and both ratios still
  // at 1.
  const km52t::Bytes scale = line.answer(mb::ReadScale(31));
  ASSERT_EQ(mb::CheckReadScale(Rx(scale)), Check::Ok);
  const mb::ScaleAnswer s = mb::ReadScaleFields(Rx(scale));
  EXPECT_EQ(s.vRange, 400);
  EXPECT_EQ(s.iRange, 15);
  EXPECT_EQ(s.vRatio, 1);
  EXPECT_EQ(s.iRatio, 1);

  const km52t::Bytes a = line.answer(mb::ReadMeasure(Model::T6534K, 31));
  // 39 bytes: per-phase volts from byte 3, amps from 9, totals at 15 and 17, power factor at 21
  // and per-phase watts from 31.
  ASSERT_EQ(a.size(), 39u);
  ASSERT_EQ(mb::CheckReadMeasure(Model::T6534K, Rx(a)), Check::Ok);
  const double k = 600.0;
  const double volts[] = {230.0, 220.0, 240.0}, amps[] = {1.2, 0.9, 1.05},
               watts[] = {150.0, -60.0, 90.0};
  for (std::size_t p = 0; p < 3; ++p) {
    // 230 V of 400 is 5750 counts, and 1.2 A of 1.5 is 8000.
    EXPECT_NEAR(U16At(a, 3 + 2 * p) / 10000.0 * 400, volts[p], 1e-9);
    EXPECT_NEAR(U16At(a, 9 + 2 * p) / 10000.0 * 1.5, amps[p], 1e-9);
    EXPECT_NEAR(OnesComplementValue(U16At(a, 31 + 2 * p)) / 10000.0 * k, watts[p], 1e-9);
  }
  // The totals carry the three-phase window's factor 3.
  EXPECT_NEAR(OnesComplementValue(U16At(a, 15)) / 10000.0 * 3 * k, 180.0, 1e-9);
  // -90 W over 3 x 600 = 1800 is -0.05, which is -500 counts.
  EXPECT_NEAR(OnesComplementValue(U16At(a, 17)) / 10000.0 * 3 * k, -90.0, 1e-9);
  EXPECT_NEAR(OnesComplementValue(U16At(a, 21)) / 10000.0, 0.75, 1e-9);
}

TEST(ModbusAnswers, SignedFieldsAtTheEndsOfTheirRange) {
  sim::Module m(Model::T6534K, 1, 9600);  // K = 1250
  Line line(m);
  struct Case {
    double totalWatts;
    std::uint16_t raw;
  };
  // -3.2767 x 3 x K is the most negative total; beyond it the field stays there.
  const Case cases[] = {{-3.2767 * 3 * 1250, 0x8000},
                        {-1e6, 0x8000},
                        {3.2767 * 3 * 1250, 0x7FFF},
                        {-0.375, 0xFFFE},
                        {0.0, 0x0000}};
  // -3.2767 x 3750 is -12287.625 W, which is -32767 counts and raw 65535 - 32767 = 0x8000; -0.375
  // W is -1 count, raw 0xFFFE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalWatts);
    // The same module is reused, and only the total changes between cases.
    m.live().three.totalWatts = c.totalWatts;
    EXPECT_EQ(U16At(line.answer(mb::ReadMeasure(Model::T6534K, 1)), 15), c.raw);
  }
}

TEST(ModbusAnswers, ThreePhaseParamsCarryRangesRatiosAndRate) {
  sim::Module m(Model::T6534K, 1, 4800);
  m.setRanges(400, 15);
  m.setRatios(100, 2000);
  Line line(m);
  const km52t::Bytes a = line.answer(mb::ReadParams(Model::T6534K, 1));
  // 23 bytes.
  ASSERT_EQ(a.size(), 23u);
  ASSERT_EQ(mb::CheckReadParams(Model::T6534K, Rx(a)), Check::Ok);
  const mb::ParamsAnswer p = mb::ReadParamsFields(Model::T6534K, Rx(a));
  EXPECT_EQ(p.address, 1);
  EXPECT_EQ(p.vRange, 400);
  EXPECT_EQ(p.iRange, 15);
  // A rate of 4800 reads back as code 5.
  EXPECT_EQ(p.baudCode, 5);
  EXPECT_EQ(p.vRatio, 100);
  EXPECT_EQ(p.iRatio, 2000);
  // Byte 3 holds the model number 0x6534.
  EXPECT_EQ(U16At(a, 3), 0x6534);
  EXPECT_EQ(U16At(a, 17), 0x1900);
}

TEST(ModbusAnswers, WriteParamsChangesTheModuleAfterItsAnswer) {
  for (Model model : {Model::T6512K, Model::T6534K}) {
    SCOPED_TRACE(model == Model::T6512K ? "T6512K" : "T6534K");
    sim::Module m(model, 1, 9600);
    Line line(m);
    // New address 7, rate code 4, ratios 1000 and 2000, and auto upload 65535.
    const mb::WriteParamsValues v{7, 4, 1000, 2000, 65535};
    const std::optional<sim::Reply> r = line.ask(mb::WriteParams(model, 1, v));
    ASSERT_TRUE(r);
    const km52t::Bytes a = r->joined();
    ASSERT_EQ(mb::CheckWriteParams(Rx(a)), Check::Ok);
    // The answer echoes the request, old address included, at the old rate.
    EXPECT_EQ(a[0], 1);
    // The answer goes at the rate the request came in.
    EXPECT_EQ(r->baud, 9600);
    EXPECT_EQ(m.address(), 7);
    EXPECT_EQ(m.baud(), 2400);
    EXPECT_EQ(m.voltRatio(), 1000);
    EXPECT_EQ(m.currRatio(), 2000);
    // Only the T6512K keeps the auto-upload value; the T6534K reads back 0.
    EXPECT_EQ(m.autoUpload(), model == Model::T6512K ? 65535 : 0);
    // From now on it listens at its new address and rate only.
    EXPECT_FALSE(line.ask(mb::ReadModel(7), 9600));
    EXPECT_FALSE(line.ask(mb::ReadModel(1), 2400));
    // Only the new address together with the new rate is answered.
    EXPECT_TRUE(line.ask(mb::ReadModel(7), 2400));
  }
}

TEST(ModbusAnswers, RefusedWritesAnswerAnExceptionAndChangeNothing) {
  struct Case {
    const char* what;
    mb::WriteParamsValues v;
  };
  // A rate text the windows do not know goes out as code 00.
  const Case cases[] = {{"rate code 0", {7, 0, 1, 1, 0}},
                        {"address 0", {0, 6, 1, 1, 0}},
                        {"voltage ratio 0", {7, 6, 0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Module m(Model::T6512K, 1, 9600);
    Line line(m);
    const km52t::Bytes a = line.answer(mb::WriteParams(Model::T6512K, 1, c.v));
    // 5 bytes: address, 0x90, code 03 and the CRC.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[1], 0x90);
    EXPECT_EQ(a[2], 0x03);
    // The CRC over the first three bytes must match the last two, in the order CrcResult takes
    // them.
    EXPECT_EQ(km52t::CrcOf(std::span(a.data(), 3)), (km52t::CrcResult{a[4], a[3]}));
    // A refused write changes no setting, not even the valid ones it carried, such as address 7.
    EXPECT_EQ(m.address(), 1);
    EXPECT_EQ(m.baud(), 9600);
    EXPECT_EQ(m.voltRatio(), 1);
  }
}

TEST(ModbusAnswers, RegistersItDoesNotHoldGiveAnIllegalAddressException) {
  sim::Module m(Model::T6512K, 1, 9600);
  Line line(m);
  // Builds a read-holding-registers request (function 03) with a big-endian start and count, then
  // appends its CRC.
  auto read = [](std::uint16_t start, std::uint16_t count) {
    km52t::Bytes f{1,
                   0x03,
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(start & 0xFF),
                   static_cast<std::uint8_t>(count >> 8),
                   static_cast<std::uint8_t>(count & 0xFF)};
    km52t::AppendCrc(f);
    return f;
  };
  // One register at 0x0051 is held, so it gets a 7-byte normal answer.
  EXPECT_EQ(line.answer(read(0x0051, 1)).size(), 7u);
  // Two registers from 0x0051 run past what is held, 0x0100 is not held at all, and a count of 0
  // is refused too.
  for (const km52t::Bytes& req : {read(0x0051, 2), read(0x0100, 1), read(0x0000, 0)}) {
    const km52t::Bytes a = line.answer(req);
    ASSERT_EQ(a.size(), 5u);
    // 0x83 is function 03 with the exception bit, followed by code 02.
    EXPECT_EQ(a[1], 0x83);
    EXPECT_EQ(a[2], 0x02);
    EXPECT_EQ(km52t::CrcOf(std::span(a.data(), 3)), (km52t::CrcResult{a[4], a[3]}));
  }
  // The model number is not writable.
  km52t::Bytes w{1, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x12, 0x34};
  km52t::AppendCrc(w);
  km52t::Bytes refused{1, 0x90, 0x02};
  km52t::AppendCrc(refused);
  // The write to register 0 is refused with 0x90 and code 02, and register 0 keeps 0x6512.
  EXPECT_EQ(line.answer(w), refused);
  EXPECT_EQ(m.reg(0), 0x6512);
}

TEST(ModbusAnswers, UnsupportedFunctionsGetAnIllegalFunctionException) {
  sim::Module m(Model::T6534K, 7, 9600);
  m.setEnergyCounts(100, 0);
  Line line(m);
  // Appends the CRC to a frame given without one.
  auto frame = [](km52t::Bytes f) {
    km52t::AppendCrc(f);
    return f;
  };
  // Read input registers, write single register, write multiple coils.
  for (const km52t::Bytes& req :
       {frame({7, 0x04, 0x00, 0x40, 0x00, 0x02}), frame({7, 0x06, 0x00, 0x0C, 0x00, 0x00}),
        frame({7, 0x0F, 0x00, 0x00, 0x00, 0x08, 0x01, 0xFF})}) {
    SCOPED_TRACE(static_cast<int>(req[1]));
    // Each gets its own function code with bit 0x80 set, followed by exception code 01.
    EXPECT_EQ(line.answer(req), frame({7, static_cast<std::uint8_t>(req[1] | 0x80), 0x01}));
    // Nor for another module, nor on the broadcast address.
    km52t::Bytes other(req.begin(), req.end() - 2);
    // The request was rebuilt without its old CRC, so the changed address gets a fresh one.
    other[0] = 8;
    EXPECT_FALSE(line.ask(frame(other)));
    other[0] = 0;
    EXPECT_FALSE(line.ask(frame(other)));
  }
  // The write single register aimed at 0x000C, the register the clear writes, so a count still at
  // 100 shows it did nothing.
  EXPECT_EQ(m.forwardCount(), 100u) << "a write single register must not clear the energy";
  // The exception spoils nothing: the next request is answered.
  EXPECT_EQ(mb::CheckReadModel(Rx(line.answer(mb::ReadModel(7)))), Check::Ok);
}

TEST(ModbusAnswers, ClearEnergyZeroesTheCountersAndPassesTheEchoCheck) {
  sim::Module m(Model::T6534K, 9, 9600);
  m.setEnergyCounts(123456, 654321);
  Line line(m);
  const km52t::Bytes a = line.answer(mb::ClearEnergy(9));
  // CheckClearEnergy gets address 9 to match the echo against.
  EXPECT_EQ(mb::CheckClearEnergy(Rx(a), 9), Check::Ok);
  EXPECT_EQ(m.forwardCount(), 0u);
  EXPECT_EQ(m.reverseCount(), 0u);
  // Reading the counters back confirms the clear through the protocol as well as through the
  // module.
  const mb::EnergyAnswer e =
      mb::ReadEnergyFields(Rx(line.answer(mb::ReadEnergy(Model::T6534K, 9))));
  EXPECT_EQ(e.forward, 0u);
  EXPECT_EQ(e.reverse, 0u);
}

TEST(ModbusAnswers, RequestsNotForThisModuleGetNoAnswerAndChangeNothing) {
  sim::Module m(Model::T6512K, 1, 9600);
  m.setEnergyCounts(100, 0);
  Line line(m);
  km52t::Bytes badCrc = mb::ReadModel(1);
  // Inverting the last CRC byte makes the CRC fail.
  badCrc.back() ^= 0xFF;
  EXPECT_FALSE(line.ask(mb::ReadModel(2)));
  EXPECT_FALSE(line.ask(badCrc));
  // Only the model query is answered on the broadcast address.
  EXPECT_FALSE(line.ask(mb::ReadParams(Model::T6512K, 0)));
  EXPECT_FALSE(line.ask(mb::ClearEnergy(0)));
  // A broadcast write that would move the module to address 9 must be ignored; the address check
  // below shows it was.
  EXPECT_FALSE(line.ask(mb::WriteParams(Model::T6512K, 0, {9, 3, 1, 1, 0})));
  EXPECT_EQ(m.forwardCount(), 100u);
  EXPECT_EQ(m.address(), 1);
  // After all the ignored frames the module still answers.
  EXPECT_TRUE(line.ask(mb::ReadModel(1)));
}

}  // namespace
