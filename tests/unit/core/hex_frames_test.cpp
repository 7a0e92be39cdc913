/*
 * Checks the hex protocol's request frames byte for byte, the HexSum they rely on, and the checks
 * on short, all-measure, all-params and clear-energy answers. Each frame has two fixed lead bytes,
 * an address, a command byte and its data. A sum over the bytes after the lead and an end byte
 * 0x0D follow. Answers are laid into a receive buffer with Rx before checking.
 */
#include "link/hex_frames.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace km52t::hexp {
namespace {

using testing::Hex;
using testing::HexText;
using testing::Rx;

// For example, SetAddress F9 to FF sums F9 + 21 + FF = 0x219, which is kept as 0x19. SetBaud with
// rate code 0 still builds a frame, with data byte 00.
TEST(HexRequests, Bytes) {
  const struct {
    const char* name;
    Bytes frame;
    const char* bytes;
  } cases[] = {
      {"ReadAddress 01", ReadAddress(0x01), "4C 57 01 20 00 21 0D"},
      {"ReadAddress F0, sum 0x110 mod 256", ReadAddress(0xF0), "4C 57 F0 20 00 10 0D"},
      {"broadcast ReadAddress", ReadAddress(0x00), "4C 57 00 20 00 20 0D"},
      {"ReadAll 01", ReadAll(0x01), "4C 57 01 30 0E 3F 0D"},
      {"ClearEnergy 01", ClearEnergy(0x01), "4C 57 01 31 00 00 00 00 32 0D"},
      {"SetAddress 01 to 05", SetAddress(0x01, 0x05), "4C 57 01 21 05 27 0D"},
      {"SetBaud 9600 at 05", SetBaud(0x05, 6), "4C 57 05 22 06 2D 0D"},
      {"SetBaud unknown rate", SetBaud(0x05, 0), "4C 57 05 22 00 27 0D"},
      {"SetAddress F9 to FF", SetAddress(0xF9, 0xFF), "4C 57 F9 21 FF 19 0D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexText(c.frame), c.bytes);
  }
}

// HexSum(b, from, to) adds b[from] through b[to] inclusive modulo 256. It stops at the end of the
// data and gives 0 when from is past to.
TEST(HexSum, InclusiveRangeModulo256AndBounded) {
  const Bytes b = Hex("4C 57 F0 20 00 FF FF");
  EXPECT_EQ(HexSum(b, 2, 4), 0x10);
  EXPECT_EQ(HexSum(b, 2, 6), 0x0E);    // 0x30E
  EXPECT_EQ(HexSum(b, 2, 2), 0xF0);    // one byte
  EXPECT_EQ(HexSum(b, 5, 100), 0xFE);  // stops at the end
  EXPECT_EQ(HexSum(b, 5, 4), 0x00);    // empty range
  EXPECT_EQ(HexSum(std::span<const std::uint8_t>{}, 0, 10), 0x00);
}

// Both checks use the sum at b5, but only detection requires the lead bytes and the 0x20 at b3.
// Neither looks at b6.
TEST(HexChecks, ReadAddressInTheDetectionWindow) {
  const struct {
    const char* frame;
    Check detect, shortAnswer;
  } cases[] = {
      {"4C 57 1F 20 00 3F 0D", Check::Ok, Check::Ok},
      {"4C 57 01 20 00 21 0D", Check::Ok, Check::Ok},
      {"4C 57 1F 21 00 40 0D", Check::BadEcho, Check::Ok},  // byte 3 = 21, sum adjusted
      {"4D 57 1F 20 00 3F 0D", Check::BadLead, Check::Ok},
      {"4C 56 1F 20 00 3F 0D", Check::BadLead, Check::Ok},
      {"4C 57 1F 20 00 3E 0D", Check::BadSum, Check::BadSum},
      {"4C 57 1F 20 00 3F 00", Check::Ok, Check::Ok},       // the end byte is not compared
      {"4C 57 05 22 06 2D 0D", Check::BadEcho, Check::Ok},  // a SetBaud answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const RxBuffer b = Rx(Hex(c.frame));
    EXPECT_EQ(CheckReadAddressDetect(b), c.detect);
    EXPECT_EQ(CheckShortAnswer(b), c.shortAnswer);
  }
}

// 45 bytes with a forward count of 10800 at b35..b38.
Bytes ReadAllAnswer() {
  // The frame is the header, zeros up to b34, the count 0x00002A30 = 10800 at b35..b38, zeros up
  // to b42, then the sum at b43 and the end byte.
  Bytes f = Hex("4C 57 01 30 0E");
  f.resize(35, 0x00);
  for (std::uint8_t b : Hex("00 00 2A 30")) f.push_back(b);
  f.resize(43, 0x00);
  f.push_back(0x99);  // 01 + 30 + 0E + 2A + 30
  f.push_back(0x0D);
  return f;
}

TEST(HexChecks, ReadAllAnswer) {
  const Bytes good = ReadAllAnswer();
  ASSERT_EQ(good.size(), 45u);
  EXPECT_EQ(CheckReadAllMeasure(Rx(good)), Check::Ok);
  EXPECT_EQ(CheckReadAllParams(Rx(good)), Check::Ok);

  Bytes noEnd = good;
  noEnd[44] = 0x0A;
  EXPECT_EQ(CheckReadAllMeasure(Rx(noEnd)), Check::BadEnd);
  // CheckReadAllParams does not require the end byte that CheckReadAllMeasure insists on.
  EXPECT_EQ(CheckReadAllParams(Rx(noEnd)), Check::Ok);

  // The lead is outside the sum; every byte from b2 to b43 is inside it.
  Bytes lead = good;
  lead[0] = 0x00;
  EXPECT_EQ(CheckReadAllMeasure(Rx(lead)), Check::Ok);
  for (std::size_t i = 2; i <= 43; ++i) {
    Bytes broken = good;
    // Flipping one bit in any byte from b2 through b43 changes either the sum or the sum byte, so
    // both checks must refuse it.
    broken[i] ^= 0x40;
    EXPECT_EQ(CheckReadAllMeasure(Rx(broken)), Check::BadSum) << "byte " << i;
    EXPECT_EQ(CheckReadAllParams(Rx(broken)), Check::BadSum) << "byte " << i;
  }
}

TEST(HexChecks, ClearEnergyAnswer) {
  // The clear-energy answer's sum sits at b8 and covers b2..b7. Changing either the sum byte or a
  // data byte alone is therefore refused.
  EXPECT_EQ(CheckClearEnergy(Rx(Hex("4C 57 01 31 00 00 00 00 32 0D"))), Check::Ok);
  EXPECT_EQ(CheckClearEnergy(Rx(Hex("4C 57 01 31 00 00 00 00 33 0D"))), Check::BadSum);
  EXPECT_EQ(CheckClearEnergy(Rx(Hex("4C 57 01 31 00 00 01 00 32 0D"))), Check::BadSum);
}

}  // namespace
}  // namespace km52t::hexp
