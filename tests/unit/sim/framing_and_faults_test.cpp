// How a module splits what it hears into requests, what a wrong baud rate
// does, calibration frames, energy counting and the faults on demand.

#include <gtest/gtest.h>

#include "calib/cal_frames.h"
#include "link/ascii_frames.h"
#include "link/baud.h"
#include "link/crc16.h"
#include "link/hex_frames.h"
#include "link/modbus_frames.h"
#include "sim/lib/faults.h"
#include "sim/lib/module.h"
#include "sim_test_support.h"

namespace {

using km52t::Check;
using km52t::Model;
using namespace sim::testing;
namespace mb = km52t::modbus;

// Twenty sends at the wrong rates come first, then the same five requests at 9600, so one module
// shows both the refusal and that the requests themselves are good.
TEST(Framing, BytesAtAnotherRateAreGarbageInEveryProtocol) {
  sim::Module m(Model::T6534K, 1, 9600);
  Line line(m);
  // One request from each protocol, two of them on broadcast address 0, and a clear that would
  // zero the counters if it were ever taken.
  const km52t::Bytes requests[] = {mb::ReadModel(1), mb::ReadModel(0), km52t::hexp::ReadAddress(0),
                                   km52t::ascii::ReadModel(0), mb::ClearEnergy(1)};
  // With counts of 5, a clear taken by mistake would show: forwardCount would drop to 0.
  m.setEnergyCounts(5, 5);
  for (int baud : {1200, 2400, 4800, 19200}) {
    for (const km52t::Bytes& req : requests) EXPECT_TRUE(line.sendAll(req, baud).empty()) << baud;
  }
  // Still 5, so no send at a wrong rate carried out the clear.
  EXPECT_EQ(m.forwardCount(), 5u);
  // At the module's own rate each request gets an answer, the broadcast ones included.
  for (const km52t::Bytes& req : requests) EXPECT_TRUE(line.ask(req, 9600));
}

TEST(Framing, GarbageSpoilsTheFrameUntilASilence) {
  sim::Module m(Model::T6512K, 1, 1200);
  Line line(m);
  // Three bytes that begin no request; the request is appended to them with no silence between.
  km52t::Bytes noisy = Hex("FF 00 17");
  const km52t::Bytes req = mb::ReadModel(1);
  noisy.insert(noisy.end(), req.begin(), req.end());
  // Without a gap the module takes the garbage and the request as one spoiled frame and answers
  // nothing.
  EXPECT_TRUE(line.sendAll(noisy).empty());

  // Three characters of silence are not yet a frame break, four are.
  const std::int64_t charUs = sim::CharUs(1200);
  // Builds a fresh module on each call so one trial's leftover bytes cannot reach the other; t is
  // its own microsecond clock, one character time per byte.
  auto sendWithPause = [&](std::int64_t pauseUs) {
    sim::Module fresh(Model::T6512K, 1, 1200);
    std::int64_t t = 0;
    for (std::uint8_t b : Hex("FF 00")) fresh.hear(b, 1200, t += charUs);
    t += pauseUs;
    std::optional<sim::Reply> r;
    // r is overwritten per byte, so only what the request's last byte brings decides the result.
    for (std::uint8_t b : req) r = fresh.hear(b, 1200, t += charUs);
    return r.has_value();
  };
  EXPECT_FALSE(sendWithPause(3 * charUs));
  EXPECT_TRUE(sendWithPause(4 * charUs));
}

TEST(Framing, LineNoiseIsNeverTakenForARequest) {
  sim::Module m(Model::T6534K, 1, 9600);
  // A fixed seed gives the same 200000 bytes on every run, so a failure reproduces.
  std::uint32_t seed = 12345;
  std::int64_t t = 0;
  int replies = 0;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step; the uint32_t arithmetic wraps modulo 2^32.
    seed = seed * 1664525u + 1013904223u;
    // Mostly back to back, now and then after a frame-breaking silence.
    t += (seed & 0x3F) == 0 ? 10'000 : sim::CharUs(9600);
    // The byte comes from the top eight bits while the low six chose the gap, so about one byte in
    // 64 follows a 10000 us silence.
    if (m.hear(static_cast<std::uint8_t>(seed >> 24), 9600, t)) ++replies;
  }
  // Besides no reply, the address, rate and calibration record must be unchanged, so no run of
  // noise was taken as a write or a calibration frame either.
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(m.address(), 1);
  EXPECT_EQ(m.baud(), 9600);
  EXPECT_TRUE(m.calibrationFrames().empty());
}

TEST(Framing, RequestsBackToBackAreEachTaken) {
  sim::Module m(Model::T6534K, 1, 9600);
  Line line(m);
  km52t::Bytes burst;
  // The optional from CalPlain is dereferenced; the reset leads the burst, so the frame right
  // after a recorded one must still be taken.
  const auto reset = *km52t::cal::CalPlain(km52t::cal::CalCommand::CalReset);
  for (const km52t::Bytes& part : {reset, mb::ReadModel(1), km52t::ascii::ReadModel(1),
                                   km52t::hexp::ReadAll(1), mb::ReadEnergy(Model::T6534K, 1)})
    burst.insert(burst.end(), part.begin(), part.end());
  // Five frames back to back give four replies, one per request, while the calibration frame is
  // recorded rather than answered.
  EXPECT_EQ(line.sendAll(burst).size(), 4u);
  EXPECT_EQ(m.calibrationFrames().size(), 1u);
}

TEST(Framing, CalibrationFramesAreRecordedAndNeverAnswered) {
  using km52t::cal::CalCommand;
  // Both models record calibration frames.
  for (Model model : {Model::T6512K, Model::T6534K}) {
    sim::Module m(model, 1, 9600);
    Line line(m);
    const km52t::Bytes frames[] = {*km52t::cal::CalPlain(CalCommand::CalInitCurr),
                                   *km52t::cal::CalPhase(3, 200), *km52t::cal::CalPower(1, 100000),
                                   *km52t::cal::CalPlain(CalCommand::CalReset)};
    // No frame, whether plain, phase or power, gets an answer.
    for (const km52t::Bytes& f : frames) EXPECT_TRUE(line.sendAll(f).empty());
    ASSERT_EQ(m.calibrationFrames().size(), 4u);
    // Recorded in sending order, byte for byte as sent.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m.calibrationFrames()[i], frames[i]);
    // A MODBUS request sent afterwards is still answered.
    EXPECT_TRUE(line.ask(mb::ReadModel(1)));
  }
}

TEST(Energy, ActivePowerCountsWithTime) {
  sim::Module m(Model::T6512K, 1, 9600);  // K = 1250
  m.live().single.watts = 1250.0;
  // Each second of 1250 W with K = 1250 is 1250/3600000 kWh x 10800000 / 1250 = 3 counts, so the
  // hour gives 3600 x 3 = 10800 exactly.
  for (int s = 0; s < 3600; ++s) m.elapse(1'000'000);
  // 1.25 kWh is 1.25 x 10800000 / K counts.
  EXPECT_EQ(m.forwardCount(), 10800u);
  // The kWh reading is derived back from the counts.
  EXPECT_NEAR(m.forwardKWh(), 1.25, 1e-9);
  EXPECT_EQ(m.reverseCount(), 0u);

  sim::Module three(Model::T6534K, 1, 9600);
  three.setRatios(10, 1);  // K = 12500
  // A negative total counts into the reverse register only, as the zero forward count below shows.
  three.live().three.totalWatts = -2500.0;
  // One step of two hours: 2500 W for 2 h is 5 kWh, and 5 x 10800000 / 12500 = 4320 counts.
  three.elapse(7200LL * 1'000'000);
  EXPECT_NEAR(three.reverseKWh(), 5.0, 1e-9);
  EXPECT_EQ(three.reverseCount(), 4320u);
  EXPECT_EQ(three.forwardCount(), 0u);
}

// A T6512K at address 1 and 9600 with fault f set, returned by value.
sim::Module Faulty(sim::Fault f) {
  sim::Module m(Model::T6512K, 1, 9600);
  m.setFault(f);
  return m;
}

TEST(Faults, NoAnswerAndExceptionAnswerDoNotCarryTheRequestOut) {
  for (sim::Fault f : {sim::Fault::NoAnswer, sim::Fault::ExceptionAnswer}) {
    SCOPED_TRACE(sim::FaultName(f));
    sim::Module m = Faulty(f);
    // Counts of 7 show whether the clear ran: they must stay 7 under both faults.
    m.setEnergyCounts(7, 7);
    Line line(m);
    const std::optional<sim::Reply> r = line.ask(mb::ClearEnergy(1));
    EXPECT_EQ(m.forwardCount(), 7u);
    if (f == sim::Fault::NoAnswer) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r);
      const km52t::Bytes a = r->joined();
      // Address 1, then 0x90 (the write function 0x10 with the exception bit 0x80), code 04, then
      // the CRC that AppendCrc adds.
      km52t::Bytes expected{1, 0x90, 0x04};
      km52t::AppendCrc(expected);
      EXPECT_EQ(a, expected);
    }
  }
}

TEST(Faults, ExceptionAnswerLeavesTheOtherProtocolsAlone) {
  sim::Module m(Model::T6534K, 1, 9600);
  m.setFault(sim::Fault::ExceptionAnswer);
  Line line(m);
  // Under ExceptionAnswer the hexadecimal ReadAll still passes its check, while the MODBUS model
  // query gets 0x83, function 03 with the exception bit.
  EXPECT_EQ(km52t::hexp::CheckReadAllMeasure(Rx(line.answer(km52t::hexp::ReadAll(1)))), Check::Ok);
  EXPECT_EQ(line.answer(mb::ReadModel(1))[1], 0x83);
}

TEST(Faults, DamagedAnswersFailTheWindowsChecks) {
  struct Case {
    // The fault, then the check result each protocol's answer must fail with.
    sim::Fault fault;
    Check modbus, hex;
  };
  const Case cases[] = {
      {sim::Fault::CorruptByte, Check::BadCrc, Check::BadSum},
      {sim::Fault::NoiseBurst, Check::BadCrc, Check::BadSum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::FaultName(c.fault));
    sim::Module m(Model::T6534K, 1, 9600);
    m.setFault(c.fault);
    Line line(m);
    // The same module answers both protocols, so each fault is seen spoiling both kinds of answer.
    const km52t::Bytes a = line.answer(mb::ReadMeasure(Model::T6534K, 1));
    EXPECT_EQ(mb::CheckReadMeasure(Model::T6534K, Rx(a)), c.modbus);
    const km52t::Bytes h = line.answer(km52t::hexp::ReadAll(1));
    EXPECT_EQ(km52t::hexp::CheckReadAllParams(Rx(h)), c.hex);
  }
}

TEST(Faults, NoiseRunsStraightIntoTheAnswer) {
  sim::Module m = Faulty(sim::Fault::NoiseBurst);
  // Five noise bytes before the answer.
  m.faultSettings().noiseLength = 5;
  Line line(m);
  const std::optional<sim::Reply> r = line.ask(mb::ReadModel(1));
  ASSERT_TRUE(r);
  // One part means noise and answer come with no pause between, so a receiver gets one 12-byte
  // frame: 5 bytes of noise, then the 7-byte answer.
  ASSERT_EQ(r->parts.size(), 1u);
  const km52t::Bytes a = r->joined();
  ASSERT_EQ(a.size(), 12u);
  // Past the noise lie exactly the bytes of the normal model answer.
  EXPECT_EQ(km52t::Bytes(a.begin() + 5, a.end()), Hex("01 03 02 65 12 13 19"));
}

TEST(Faults, LateAndSplitAnswersKeepTheirBytes) {
  const km52t::Bytes whole = Hex("01 03 02 65 12 13 19");
  {
    sim::Module m = Faulty(sim::Fault::LateAnswer);
    m.faultSettings().lateUs = 1'200'000;
    Line line(m);
    const std::optional<sim::Reply> r = line.ask(mb::ReadModel(1));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->parts.size(), 1u);
    // The delay shows as the pause before the only part, and the bytes are unchanged.
    EXPECT_EQ(r->parts[0].pauseUs, 1'200'000);
    EXPECT_EQ(r->joined(), whole);
  }
  // The slowest and fastest rates the tool accepts, since the frame gap the pause must beat
  // depends on the rate.
  for (int baud : {1200, 19200}) {
    SCOPED_TRACE(baud);
    sim::Module m(Model::T6512K, 1, baud);
    m.setFault(sim::Fault::SplitAnswer);
    Line line(m);
    const std::optional<sim::Reply> r = line.ask(mb::ReadModel(1));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->parts.size(), 2u);
    // The first part holds three bytes.
    EXPECT_EQ(r->parts[0].bytes.size(), 3u);
    // The pause is longer than the program's frame gap, so the program sees two frames.
    EXPECT_GT(r->parts[1].pauseUs, km52t::FrameGapMs(baud) * 1000);
    // Joined, the two parts give the unchanged answer.
    EXPECT_EQ(r->joined(), whole);
  }
}

TEST(Faults, ACountedFaultWearsOff) {
  sim::Module m(Model::T6512K, 1, 9600);
  // A count of 2: the fault lasts for two requests addressed to this module, then clears itself.
  m.setFault(sim::Fault::NoAnswer, 2);
  Line line(m);
  EXPECT_FALSE(line.ask(mb::ReadModel(2)));  // not for it: does not count
  EXPECT_FALSE(line.ask(mb::ReadModel(1)));
  EXPECT_FALSE(line.ask(mb::ReadModel(1)));
  // The third request for address 1 is answered, and the fault now reads None.
  EXPECT_TRUE(line.ask(mb::ReadModel(1)));
  EXPECT_EQ(m.fault(), sim::Fault::None);
}

}  // namespace
