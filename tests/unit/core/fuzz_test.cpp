// Every check, reader and decoder over random and degenerate receive buffers.
// Each result is compared with a plain reference computed here; under the asan
// preset any read outside the buffer fails the run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "calib/cal_frames.h"
#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "link/crc16.h"
#include "link/hex_frames.h"
#include "link/log_line.h"
#include "link/modbus_frames.h"
#include "shared/number_format.h"
#include "support/reference_frames.h"

namespace km52t {
namespace {

namespace ref = reference;

// Thin wrappers give the reference helpers the shape in which each check's verdict is rebuilt
// below.
bool RefCrcMatches(const RxBuffer& b, std::size_t n) {
  return ref::CrcAt(b, n);
}

// A hex-protocol answer is good when the byte at position at equals the sum of b2 through b(at-1).
// The two lead bytes are left out of the sum.
bool RefSumAt(const RxBuffer& b, std::size_t at) {
  return b[at] == ref::Sum(b, 2, at - 1);
}

// The ASCII energy answer carries, at b17..b18, the two hex digits of the sum of b0..b16.
bool RefAsciiSum(const RxBuffer& b) {
  const auto text = ref::HexText(ref::Sum(b, 0, 16));
  return b[17] == text[0] && b[18] == text[1];
}

// Reads go through ref::At because the positions picked below run past the end of the buffer.
std::uint8_t RefAt(const RxBuffer& b, std::size_t i) {
  return ref::At(b, i);
}

// Runs every frame check on one buffer and compares each verdict with one rebuilt from the
// references. Modbus checks use the CRC at each answer's length, hex checks use the byte sum, and
// ASCII checks use the lead and the digit sum.
void CheckEverything(const RxBuffer& b) {
  using modbus::CheckReadEnergy;
  using modbus::CheckReadMeasure;
  using modbus::CheckReadParams;

  // The length differs by model for the same answer: a measure answer is checked at 22 for T6512K
  // and at 36 for T6534K.
  auto crc = [&](std::size_t n) { return RefCrcMatches(b, n) ? Check::Ok : Check::BadCrc; };
  EXPECT_EQ(modbus::CheckReadModel(b), crc(4));
  EXPECT_EQ(modbus::CheckReadScale(b), crc(16));
  EXPECT_EQ(CheckReadMeasure(Model::T6512K, b), crc(22));
  EXPECT_EQ(CheckReadMeasure(Model::T6534K, b), crc(36));
  EXPECT_EQ(CheckReadEnergy(Model::T6512K, b), crc(18));
  EXPECT_EQ(CheckReadEnergy(Model::T6534K, b), crc(10));
  EXPECT_EQ(CheckReadParams(Model::T6512K, b), crc(12));
  EXPECT_EQ(CheckReadParams(Model::T6534K, b), crc(20));
  EXPECT_EQ(modbus::CheckWriteParams(b), crc(5));
  const Check clear = modbus::CheckClearEnergy(b, b[0]);
  // CheckClearEnergy is also given an address to expect and may refuse for other reasons, so only
  // whether it reports a bad CRC is compared.
  EXPECT_EQ(clear == Check::BadCrc, !RefCrcMatches(b, 5));

  auto sum = [&](std::size_t at) { return RefSumAt(b, at) ? Check::Ok : Check::BadSum; };
  EXPECT_EQ(hexp::CheckShortAnswer(b), sum(5));
  EXPECT_EQ(hexp::CheckReadAllParams(b), sum(43));
  EXPECT_EQ(hexp::CheckClearEnergy(b), sum(8));
  const Check all = hexp::CheckReadAllMeasure(b);
  // A bad sum takes precedence. Only when the sum is good is the end byte b44 required to be 0x0D.
  EXPECT_EQ(all, sum(43) != Check::Ok ? Check::BadSum : b[44] == 0x0D ? Check::Ok : Check::BadEnd);
  const bool lead = b[0] == 0x4C && b[1] == 0x57;
  const Check detect = hexp::CheckReadAddressDetect(b);
  // Detection first tests both lead bytes, then that b3 holds the 0x20 the ReadAddress request
  // carries, and only then the sum at b5.
  EXPECT_EQ(detect, !lead ? Check::BadLead : b[3] != 0x20 ? Check::BadEcho : sum(5));

  EXPECT_EQ(ascii::CheckReadModel(b), b[0] == '!' ? Check::Ok : Check::BadLead);
  EXPECT_EQ(ascii::CheckReadEnergy(b), RefAsciiSum(b) ? Check::Ok : Check::BadSum);
}

// Decodes at random positions and checks each result against fixed bounds. Where the bytes are
// well-formed, it also compares the result with the C library's own parse.
void DecodeEverything(const RxBuffer& b, std::mt19937& rng) {
  // Digits weigh 16^7 .. 1; each decodes to -55 .. 200.
  constexpr double kWeights = 286331153.0;
  for (int k = 0; k < 8; ++k) {
    const auto p = static_cast<std::uint8_t>(rng());
    const double count = Hex8ToDbl(b, p);
    // The count therefore lies between -55 and 200 times that weight sum, whatever the bytes, with
    // no digit check needed first.
    EXPECT_GE(count, -55 * kWeights);
    EXPECT_LE(count, 200 * kWeights);
    bool digits = true;
    for (int i = 0; i < 8; ++i)
      digits = digits && std::isxdigit(b[p + i]) && !std::islower(b[p + i]);
    if (digits) {
      const std::string text(b.begin() + p, b.begin() + p + 8);
      EXPECT_EQ(count, static_cast<double>(std::strtoul(text.c_str(), nullptr, 16))) << text;
    }

    const double dec = DecToSng(b, p);
    // No digit counts for more than 207 in size, and the digit weights 1, 0.1, 0.01, 0.001 and
    // 0.0001 add up to 1.1111.
    EXPECT_LE(std::fabs(dec), 207 * 1.1111 + 0.01);
    const bool field = (b[p] == '+' || b[p] == '-') && std::isdigit(b[p + 1]) &&
                       std::isdigit(b[p + 3]) && std::isdigit(b[p + 4]) && std::isdigit(b[p + 5]) &&
                       std::isdigit(b[p + 6]);
    // Only a real sign, point and five decimal digits go to strtod, and the result must match it
    // exactly.
    if (field && b[p + 2] == '.') {
      const std::string text(b.begin() + p, b.begin() + p + 7);
      EXPECT_EQ(dec, std::strtod(text.c_str(), nullptr)) << text;
    }

    // Positions run up to kRxBufSize + 7, so every reader is also driven past the end of the
    // buffer and must agree there with the reference reads.
    const std::size_t at = rng() % (kRxBufSize + 8);
    EXPECT_LE(HexToByte(RefAt(b, at)), 200);
    // AddressAt keeps only the low eight bits of 16 times the first digit plus the second.
    EXPECT_EQ(ascii::AddressAt(b, at), static_cast<std::uint8_t>(16 * HexToByte(RefAt(b, at)) +
                                                                 HexToByte(RefAt(b, at + 1))));
    // U16 and U32 read big-endian, with the high byte first.
    EXPECT_EQ(modbus::U16(b, at), RefAt(b, at) * 256 + RefAt(b, at + 1));
    EXPECT_EQ(modbus::U32(b, at), (std::uint32_t{RefAt(b, at)} << 24) |
                                      (std::uint32_t{RefAt(b, at + 1)} << 16) |
                                      (std::uint32_t{RefAt(b, at + 2)} << 8) | RefAt(b, at + 3));
  }
  const modbus::ParamsAnswer p1 = modbus::ReadParamsFields(Model::T6512K, b);
  const modbus::ParamsAnswer p3 = modbus::ReadParamsFields(Model::T6534K, b);
  // Whatever the bytes, the baud code never exceeds 7. For T6534K, as for ReadModelFields, the
  // address comes from b0.
  EXPECT_LE(p1.baudCode, 7);
  EXPECT_LE(p3.baudCode, 7);
  EXPECT_EQ(p3.address, b[0]);
  EXPECT_EQ(modbus::ReadModelFields(b).address, b[0]);

  // Log lines of any run of bytes keep one character per byte.
  const std::size_t from = rng() % kRxBufSize;
  // The run starts anywhere in the buffer, is shorter than 200 bytes, and stays inside the buffer.
  const std::size_t len = rng() % std::min<std::size_t>(200, kRxBufSize - from);
  const std::span<const std::uint8_t> run(b.data() + from, len);
  const TimeOfDay t{12, 34, 56};
  // A receive line is 19 characters plus three per byte, so 10 bytes give 49. A sent line joins
  // the bytes with one fewer separator on a fixed 20, which also gives 49 for 10 bytes and 20 for
  // none.
  EXPECT_EQ(RxHexLine(run, t).size(), 4 + 3 * len + 5 + 8 + 2);
  EXPECT_EQ(TxJoinedLine(run, t).size(), 4 + (len ? 3 * len - 1 : 0) + 6 + 8 + 2);
  std::size_t points = 0;
  // Counting the bytes that do not have the form 10xxxxxx counts UTF-8 code points, so each input
  // byte must become exactly one character.
  for (unsigned char ch : BytesAsChars(run)) points += (ch & 0xC0) != 0x80;
  EXPECT_EQ(points, len);
}

// An empty alphabet allows any byte value; otherwise each byte is drawn from the given characters.
void FillRandom(RxBuffer& b, std::mt19937& rng, std::string_view alphabet) {
  for (auto& byte : b)
    byte = alphabet.empty() ? static_cast<std::uint8_t>(rng())
                            : static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]);
}

TEST(Fuzz, RandomBuffers) {
  // A fixed seed makes every round repeat exactly, so a reported round number can be replayed.
  std::mt19937 rng(52);
  const std::string_view alphabets[] = {
      "",                  // any byte
      "0123456789ABCDEF",  // hex digits
      "0123456789ABCDEFabcdef !+-.#$%&\r",
      "+-.0123456789",  // decimal fields
      "\x4C\x57\x20\x0D\x00\x30\x31",
  };
  RxBuffer b;
  // The rounds cycle through five alphabets and four planting cases. Since 5 and 4 share no
  // factor, every alphabet meets every case.
  for (int round = 0; round < 400; ++round) {
    FillRandom(b, rng, alphabets[round % std::size(alphabets)]);
    // Often a valid lead or a valid frame at 0, so the passing paths are exercised too.
    switch (round % 4) {
      case 1: {
        Bytes f = modbus::ReadModel(static_cast<std::uint8_t>(rng()));
        std::copy(f.begin(), f.end(), b.begin());
        // A Modbus ReadModel request has its CRC where a write answer has one, so CheckWriteParams
        // accepts it.
        EXPECT_EQ(modbus::CheckWriteParams(b), Check::Ok);
        break;
      }
      case 2: {
        Bytes f = hexp::ReadAddress(static_cast<std::uint8_t>(rng()));
        std::copy(f.begin(), f.end(), b.begin());
        // A hex ReadAddress request is itself a well-formed answer to address detection.
        EXPECT_EQ(hexp::CheckReadAddressDetect(b), Check::Ok);
        break;
      }
      case 3:
        b[0] = '!';
        break;
    }
    CheckEverything(b);
    DecodeEverything(b, rng);
    // Stops at the first failing round and names it, instead of repeating failures for every later
    // round.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

// FormatReading keeps up to four decimals and FormatFrequency up to two. Each result has at least
// one decimal, is never "-0.0", and parses back within half a unit of its last place plus a
// millionth of the value.
TEST(Fuzz, FormatsOfRandomFloats) {
  std::mt19937 rng(6534);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    // Every other round replaces the random bit pattern with a value within about ±1003, so
    // ordinary sizes are covered as well as extremes.
    if (i % 2) v = static_cast<float>(static_cast<int>(rng() % 2000001) - 1000000) / 997.0f;
    if (!std::isfinite(v)) continue;
    for (int maxDecimals : {4, 2}) {
      const std::string s = maxDecimals == 4 ? FormatReading(v) : FormatFrequency(v);
      const std::size_t point = s.find('.');
      ASSERT_NE(point, std::string::npos) << s;
      const std::size_t decimals = s.size() - point - 1;
      EXPECT_GE(decimals, 1u) << s;
      EXPECT_LE(decimals, static_cast<std::size_t>(maxDecimals)) << s;
      EXPECT_NE(s, "-0.0");
      const double back = std::strtod(s.c_str(), nullptr);
      const double tolerance = 0.5 * std::pow(10.0, -maxDecimals) + std::fabs(v) * 1e-6;
      EXPECT_NEAR(back, v, tolerance) << s;
    }
  }
}

// Channels from -100 to 499 and values from -1000000 to 18999999 straddle both limits. A frame
// exists exactly when both fit, and it then carries the channel at b5 and the value big-endian in
// b6..b8.
TEST(Fuzz, CalibrationValuesAroundTheLimits) {
  std::mt19937 rng(5102);
  for (int i = 0; i < 5000; ++i) {
    const long long channel = static_cast<long long>(rng() % 600) - 100;
    const long long value = static_cast<long long>(rng() % 20000000) - 1000000;
    const auto power = cal::CalPower(channel, value);
    const bool fits = channel >= 0 && channel <= 255 && value >= 0 && value <= 16777215;
    ASSERT_EQ(power.has_value(), fits) << channel << " " << value;
    if (fits) {
      ASSERT_EQ(power->size(), 9u);
      EXPECT_EQ((*power)[5], channel);
      EXPECT_EQ(((*power)[6] << 16) | ((*power)[7] << 8) | (*power)[8], value);
    }
  }
}

// A buffer that holds nothing but one byte value: the decoders give fixed,
// finite answers and every check that can tell refuses it.
TEST(Fuzz, BuffersOfOneByte) {
  RxBuffer ff;
  ff.fill(0xFF);
  CheckEverything(ff);
  EXPECT_EQ(modbus::CheckReadModel(ff), Check::BadCrc);
  EXPECT_EQ(hexp::CheckReadAddressDetect(ff), Check::BadLead);
  EXPECT_EQ(hexp::CheckReadAllMeasure(ff), Check::BadSum);
  EXPECT_EQ(ascii::CheckReadEnergy(ff), Check::BadSum);
  // With every digit at 200, Hex8ToDbl reaches its upper bound. DecToSng turns negative because
  // the sign byte is not '+', giving 207 times 1.1111.
  EXPECT_EQ(Hex8ToDbl(ff, 255), 200 * 286331153.0);
  EXPECT_EQ(DecToSng(ff, 255), -229.9977);
  EXPECT_EQ(ascii::AddressAt(ff, 1), 72);                // (16 x 200 + 200) mod 256
  EXPECT_EQ(ascii::AddressAt(ff, kRxBufSize - 1), 128);  // the digit past the end reads as 0
  EXPECT_EQ(modbus::U32(ff, 0), 0xFFFFFFFFu);

  // In an all-zero buffer the zeros sum to the zero at b43, so the all-measure check gets as far
  // as the end byte and refuses it there.
  RxBuffer zero{};
  CheckEverything(zero);
  EXPECT_EQ(modbus::CheckReadEnergy(Model::T6534K, zero), Check::BadCrc);
  EXPECT_EQ(hexp::CheckReadAllMeasure(zero), Check::BadEnd);
  EXPECT_EQ(ascii::CheckReadModel(zero), Check::BadLead);
  EXPECT_EQ(HexToByte(0x00), 0);
}

}  // namespace
}  // namespace km52t
