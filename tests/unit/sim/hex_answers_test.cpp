// The T6534K's hexadecimal protocol, against the requests and checks of the
// protocol core.

#include <gtest/gtest.h>

#include "link/hex_frames.h"
#include "sim/lib/module.h"
#include "sim_test_support.h"

namespace {

using km52t::Check;
using km52t::Model;
using namespace sim::testing;
namespace hx = km52t::hexp;

// Big-endian 32 bits built from two big-endian 16-bit halves: bytes 80 00 00 00 at i give
// 0x80000000.
std::uint32_t U32At(const km52t::Bytes& f, std::size_t i) {
  return std::uint32_t{U16At(f, i)} << 16 | U16At(f, i + 2);
}

TEST(HexAnswers, AddressQueriesAnswerWithTheModulesAddress) {
  sim::Module m(Model::T6534K, 0x1F, 9600);
  Line line(m);
  // Its own address 0x1F and broadcast 0 both get the same answer, which carries 0x1F.
  for (std::uint8_t to : {std::uint8_t{0x1F}, std::uint8_t{0x00}}) {
    SCOPED_TRACE(int{to});
    const km52t::Bytes a = line.answer(hx::ReadAddress(to));
    EXPECT_EQ(a, Hex("4C 57 1F 20 00 3F 0D"));
    EXPECT_EQ(hx::CheckReadAddressDetect(Rx(a)), Check::Ok);
  }
  // Any other address, here 0x20, gets none.
  EXPECT_FALSE(line.ask(hx::ReadAddress(0x20)));
}

TEST(HexAnswers, SetAddressThenSetBaudAsTheParameterWindowSendsThem) {
  sim::Module m(Model::T6534K, 1, 9600);
  Line line(m);
  // Pins the request encoding, so the answer checks below test the module and not the builder.
  ASSERT_EQ(hx::SetAddress(1, 5), Hex("4C 57 01 21 05 27 0D"));
  const km52t::Bytes a = line.answer(hx::SetAddress(1, 5));
  ASSERT_EQ(hx::CheckShortAnswer(Rx(a)), Check::Ok);
  EXPECT_EQ(a[2], 5);
  EXPECT_EQ(m.address(), 5);

  // Rate code 4 moves the module to 2400.
  const std::optional<sim::Reply> r = line.ask(hx::SetBaud(5, 4));
  ASSERT_TRUE(r);
  const km52t::Bytes b = r->joined();
  ASSERT_EQ(hx::CheckShortAnswer(Rx(b)), Check::Ok);
  EXPECT_EQ(b[4], 4);
  EXPECT_EQ(r->baud, 9600);  // the answer still goes at the old rate
  EXPECT_EQ(m.baud(), 2400);

  // An unknown code leaves the rate and the answer says which is in force.
  const km52t::Bytes c = line.answer(hx::SetBaud(5, 0), 2400);
  ASSERT_EQ(hx::CheckShortAnswer(Rx(c)), Check::Ok);
  EXPECT_EQ(c[4], 4);
  EXPECT_EQ(m.baud(), 2400);

  // Address 0 is refused with no answer, and the address stays 5.
  EXPECT_FALSE(line.ask(hx::SetAddress(5, 0), 2400));
  EXPECT_EQ(m.address(), 5);
}

TEST(HexAnswers, ReadAllDecodesToTheLiveValuesAndCounters) {
  sim::Module m(Model::T6534K, 0x21, 9600);
  m.setRatios(2, 1);  // full scales 500 V and 5 A, K = 2500
  m.live().three = {
      {230.0, 220.0, 240.0}, {1.5, 2.0, 2.5}, {250.0, -125.0, 500.0}, -0.75, 1500.0, -0.5, 49.95};
  // The forward count has its top bit set, so a signed or byte-swapped read would show.
  m.setEnergyCounts(0x80000000u, 0x00008000u);
  Line line(m);
  const km52t::Bytes a = line.answer(hx::ReadAll(0x21));
  ASSERT_EQ(a.size(), 45u);
  ASSERT_EQ(hx::CheckReadAllMeasure(Rx(a)), Check::Ok);
  EXPECT_EQ(a[2], 0x21);
  const double k = 2500.0;
  const double volts[] = {230.0, 220.0, 240.0}, amps[] = {1.5, 2.0, 2.5},
               watts[] = {250.0, -125.0, 500.0};
  for (std::size_t p = 0; p < 3; ++p) {
    // Voltage and current alternate per phase from byte 5, each a fraction of full scale in units
    // of 1/10000: 230 V of 500 is 4600.
    EXPECT_NEAR(U16At(a, 5 + 4 * p) / 10000.0 * 500, volts[p], 1e-9);
    EXPECT_NEAR(U16At(a, 7 + 4 * p) / 10000.0 * 5, amps[p], 1e-9);
    // Per-phase powers are sign-magnitude fractions of K, starting at byte 23.
    EXPECT_NEAR(SignMagnitudeValue(U16At(a, 23 + 2 * p)) / 10000.0 * k, watts[p], 1e-9);
  }
  // Totals scale by 3K = 7500: -0.75 W is -0.0001 of it, one negative count.
  EXPECT_NEAR(SignMagnitudeValue(U16At(a, 17)) / 10000.0 * 3 * k, -0.75, 1e-9);
  EXPECT_NEAR(SignMagnitudeValue(U16At(a, 19)) / 10000.0 * 3 * k, 1500.0, 1e-9);
  EXPECT_NEAR(SignMagnitudeValue(U16At(a, 21)) / 10000.0, -0.5, 1e-9);
  // Frequency in hundredths: 49.95 Hz is 4995.
  EXPECT_EQ(SignMagnitudeValue(U16At(a, 29)), 4995);
  EXPECT_EQ(U32At(a, 35), 0x80000000u);
  EXPECT_EQ(U32At(a, 39), 0x00008000u);
}

TEST(HexAnswers, TheSmallestNegativeTotalIsField8001) {
  // Totals scale by 3K = 3750: -0.375 / 3750 = -0.0001, one negative count, which sign-magnitude
  // writes as 0x8001.
  sim::Module m(Model::T6534K, 1, 9600);  // K = 1250
  m.live().three.totalWatts = -0.375;
  Line line(m);
  EXPECT_EQ(U16At(line.answer(hx::ReadAll(1)), 17), 0x8001);
}

TEST(HexAnswers, ClearEnergyZeroesTheCounters) {
  sim::Module m(Model::T6534K, 1, 9600);
  m.setEnergyCounts(10, 20);
  Line line(m);
  const km52t::Bytes a = line.answer(hx::ClearEnergy(1));
  EXPECT_EQ(a, Hex("4C 57 01 31 00 00 00 00 32 0D"));
  EXPECT_EQ(hx::CheckClearEnergy(Rx(a)), Check::Ok);
  EXPECT_EQ(m.forwardCount(), 0u);
  EXPECT_EQ(m.reverseCount(), 0u);
}

TEST(HexAnswers, FramesItDoesNotTakeGetNoAnswer) {
  sim::Module three(Model::T6534K, 1, 9600);
  three.setEnergyCounts(10, 20);
  Line line(three);
  km52t::Bytes badSum = hx::ReadAll(1);
  // One bit of byte 5 is flipped, so the frame no longer matches its sum.
  badSum[5] ^= 1;
  km52t::Bytes badEnd = hx::ClearEnergy(1);
  // A wrong final byte.
  badEnd.back() = 0x0A;
  EXPECT_FALSE(line.ask(badSum));
  EXPECT_FALSE(line.ask(badEnd));
  EXPECT_FALSE(line.ask(hx::ClearEnergy(0)));  // broadcast: only the address query
  // Neither clear was carried out.
  EXPECT_EQ(three.forwardCount(), 10u);

  sim::Module single(Model::T6512K, 1, 9600);
  Line line1(single);
  // The single-phase model does not answer the hexadecimal protocol at all.
  EXPECT_FALSE(line1.ask(hx::ReadAddress(1)));
  EXPECT_FALSE(line1.ask(hx::ReadAll(1)));
}

}  // namespace
