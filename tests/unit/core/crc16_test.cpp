#include "link/crc16.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace km52t {
namespace {

using testing::Chars;
using testing::Hex;
using testing::Rx;

struct CrcCase {
  const char* name;
  Bytes data;
  std::uint8_t hi, lo;
};

TEST(Crc16, KnownChecksums) {
  const CrcCase cases[] = {
      {"broadcast model query", Hex("00 03 00 00 00 01"), 0xDB, 0x85},
      {"model query to 01", Hex("01 03 00 00 00 01"), 0x0A, 0x84},
      {"standard check value", Chars("123456789"), 0x4B, 0x37},
      {"ReadModel answer 6512", Hex("01 03 02 65 12"), 0x19, 0x13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte by byte through the shared register, keeping the last result.
    Crc16 crc;
    crc.CrcInit();
    CrcResult last;
    for (std::uint8_t d : c.data) last = crc.CrcByte(d);
    EXPECT_EQ(last, (CrcResult{c.hi, c.lo}));
    EXPECT_EQ(crc.CrcHi, c.hi);
    EXPECT_EQ(crc.CrcLo, c.lo);
    EXPECT_EQ(CrcOf(c.data), (CrcResult{c.hi, c.lo}));

    // On the wire the low byte goes first.
    Bytes frame = c.data;
    AppendCrc(frame);
    ASSERT_EQ(frame.size(), c.data.size() + 2);
    EXPECT_EQ(frame[frame.size() - 2], c.lo);
    EXPECT_EQ(frame[frame.size() - 1], c.hi);
  }
}

TEST(Crc16, RangeResetsAndCoversZeroToNInclusive) {
  const Bytes data = Hex("00 03 00 00 00 01 85 DB 77");
  Crc16 crc;
  crc.CrcInit();
  for (int i = 0; i < 13; ++i) crc.CrcByte(0x5A);  // leftovers of an earlier caller

  Crc16 manual;
  manual.CrcInit();
  CrcResult expected;
  for (int i = 0; i <= 5; ++i) expected = manual.CrcByte(data[i]);

  EXPECT_EQ(CrcRange(crc, data, 5), expected);
  EXPECT_EQ(CrcRange(crc, data, 5), (CrcResult{0xDB, 0x85}));
  // n = 0 is one byte, not none.
  EXPECT_EQ(CrcRange(crc, data, 0), CrcOf(Hex("00")));
  EXPECT_NE(CrcRange(crc, data, 0), (CrcResult{0xFF, 0xFF}));
}

TEST(Crc16, RangeStopsAtTheEndOfAShortBuffer) {
  const Bytes data = Hex("01 03 00");
  Crc16 crc;
  EXPECT_EQ(CrcRange(crc, data, 255), CrcOf(data));
  EXPECT_EQ(CrcRange(crc, std::span<const std::uint8_t>{}, 10), (CrcResult{0xFF, 0xFF}));
}

TEST(Crc16, MatchesComparesLowByteFirst) {
  EXPECT_TRUE(CrcMatches(Rx(Hex("01 03 02 65 12 13 19")), 4));
  EXPECT_FALSE(CrcMatches(Rx(Hex("01 03 02 65 12 19 13")), 4));
  EXPECT_FALSE(CrcMatches(Rx(Hex("01 03 02 65 13 13 19")), 4));
  // Checked at another length, the CRC runs over bytes that are not the frame's own.
  EXPECT_FALSE(CrcMatches(Rx(Hex("01 03 02 65 12 13 19"), 0xFF), 5));
}

TEST(Crc16, MatchesAtTheLargestPosition) {
  RxBuffer b{};
  b.fill(0xFF);
  Crc16 crc;
  const CrcResult r = CrcRange(crc, b, 255);
  b[256] = r.lo;
  b[257] = r.hi;
  EXPECT_TRUE(CrcMatches(b, 255));
}

}  // namespace
}  // namespace km52t
