// The T6534K's ASCII protocol, against the requests, checks and number
// decoders of the protocol core.

#include <gtest/gtest.h>

#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "sim/lib/module.h"
#include "sim_test_support.h"

namespace {

using km52t::Check;
using km52t::Model;
using namespace sim::testing;
namespace as = km52t::ascii;

// A model query to the module's own address or to address 0 is answered with the module's address,
// 0x1F, read back as 31. A query to any other address gets no answer.
TEST(AsciiAnswers, ModelQueriesAnswerWithTheModulesAddress) {
  sim::Module m(Model::T6534K, 0x1F, 9600);
  Line line(m);
  for (std::uint8_t to : {std::uint8_t{0x1F}, std::uint8_t{0x00}}) {
    SCOPED_TRACE(int{to});
    const km52t::Bytes a = line.answer(as::ReadModel(to));
    EXPECT_EQ(a, Chars("!1F6534\r"));
    EXPECT_EQ(as::CheckReadModel(Rx(a)), Check::Ok);
    EXPECT_EQ(as::AddressAt(Rx(a), 1), 31);
  }
  // ask gives no reply when the module stays silent.
  EXPECT_FALSE(line.ask(as::ReadModel(0x1E)));
}

// Characters 5 and 6 of the parameters answer are the rate code, "06" for this module's 9600.
TEST(AsciiAnswers, ParamsCarryAddressAndRateCode) {
  sim::Module m(Model::T6534K, 0x1A, 9600);
  Line line(m);
  const km52t::Bytes a = line.answer(as::ReadParams(0x1A));
  ASSERT_GE(a.size(), 7u);
  EXPECT_EQ(as::AddressAt(Rx(a), 1), 26);
  EXPECT_EQ(a[5], '0');
  EXPECT_EQ(a[6], '6');
}

// Voltages are fractions of 400 and currents of 1.5, the two total powers are divided by three and
// by K, and the last reading is taken as it is. The three phase powers times K give back the live
// values.
TEST(AsciiAnswers, MeasureAndPhasePowerDecodeToTheLiveValues) {
  sim::Module m(Model::T6534K, 2, 9600);
  m.setRanges(400, 15);  // K = 600
  m.live().three = {
      {230.0, 220.0, 240.0}, {1.2, 0.9, 1.05}, {150.0, -60.0, 90.0}, 180.0, -90.0, 0.75, 50.0};
  Line line(m);
  const km52t::RxBuffer a = Rx(line.answer(as::ReadMeasure(2)));
  const double k = 600.0;
  // Nine readings of seven characters from position 1; each is a fraction of its full scale.
  const double expected[] = {230.0 / 400, 1.2 / 1.5,     220.0 / 400,   0.9 / 1.5, 240.0 / 400,
                             1.05 / 1.5,  180.0 / 3 / k, -90.0 / 3 / k, 0.75};
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(km52t::DecToSng(a, static_cast<std::uint8_t>(1 + 7 * i)), expected[i], 1e-6);
  }
  const km52t::RxBuffer p = Rx(line.answer(as::ReadPhasePower(2)));
  EXPECT_NEAR(km52t::DecToSng(p, 1) * k, 150.0, 1e-3);
  EXPECT_NEAR(km52t::DecToSng(p, 8) * k, -60.0, 1e-3);
  EXPECT_NEAR(km52t::DecToSng(p, 15) * k, 90.0, 1e-3);
}

// The two counters come back as eight hex digits each, from positions 1 and 9: 0xFEDCBA98 is
// 4275878552 and 0x2A30 is 10800.
TEST(AsciiAnswers, EnergyPassesItsSumAndDecodesToTheCounters) {
  sim::Module m(Model::T6534K, 2, 9600);
  m.setEnergyCounts(0xFEDCBA98u, 0x2A30u);
  Line line(m);
  const km52t::RxBuffer a = Rx(line.answer(as::ReadEnergy(2)));
  EXPECT_EQ(as::CheckReadEnergy(a), Check::Ok);
  EXPECT_EQ(km52t::Hex8ToDbl(a, 1), 4275878552.0);
  EXPECT_EQ(km52t::Hex8ToDbl(a, 9), 10800.0);
}

// The answer goes out at the old rate, 9600, but already carries the new address 5 and rate code
// "05". The module then works at 4800.
TEST(AsciiAnswers, WriteParamsChangesAddressAndRateAfterItsAnswer) {
  sim::Module m(Model::T6534K, 1, 9600);
  Line line(m);
  ASSERT_EQ(as::WriteParams(1, 5, 5), Chars("%0105000501\r"));
  const std::optional<sim::Reply> r = line.ask(as::WriteParams(1, 5, 5));
  ASSERT_TRUE(r);
  const km52t::Bytes a = r->joined();
  EXPECT_EQ(r->baud, 9600);
  EXPECT_EQ(as::AddressAt(Rx(a), 1), 5);
  EXPECT_EQ(a[5], '0');
  EXPECT_EQ(a[6], '5');
  EXPECT_EQ(m.address(), 5);
  EXPECT_EQ(m.baud(), 4800);
  // A rate the window has no code for goes out as the byte 00: refused.
  EXPECT_FALSE(line.ask(as::WriteParams(5, 9, 0), 4800));
  EXPECT_EQ(m.address(), 5);
}

// Changing byte 12 breaks the sum, so the module stays silent and keeps its counters. The intact
// frame clears both.
TEST(AsciiAnswers, ClearEnergyNeedsItsSum) {
  sim::Module m(Model::T6534K, 0x1F, 9600);
  m.setEnergyCounts(10, 20);
  Line line(m);
  km52t::Bytes bad = as::ClearEnergy(0x1F);
  bad[12] = '0';
  EXPECT_FALSE(line.ask(bad));
  EXPECT_EQ(m.forwardCount(), 10u);
  EXPECT_TRUE(line.ask(as::ClearEnergy(0x1F)));
  EXPECT_EQ(m.forwardCount(), 0u);
  EXPECT_EQ(m.reverseCount(), 0u);
}

// Lower-case address digits, a frame the module does not take, and a broadcast other than the
// model query all get no answer. A module of another model does not answer this model query.
TEST(AsciiAnswers, FramesItDoesNotTakeGetNoAnswer) {
  sim::Module three(Model::T6534K, 0x1A, 9600);
  Line line(three);
  EXPECT_FALSE(line.ask(Chars("$1aM\r")));  // lower-case address digits
  EXPECT_FALSE(line.ask(Chars("#1AQ\r")));
  EXPECT_FALSE(line.ask(as::ReadEnergy(0)));  // broadcast: only the model query
  sim::Module single(Model::T6512K, 0x1A, 9600);
  Line line1(single);
  EXPECT_FALSE(line1.ask(as::ReadModel(0x1A)));
}

}  // namespace
