// The answers of the parameter windows, from the frames as they come in.

#include <gtest/gtest.h>

#include <random>

#include "link/ascii_frames.h"
#include "link/crc16.h"
#include "link/hex_frames.h"
#include "params/param_answers.h"
#include "test_bytes.h"

namespace km52t::params {
namespace {

using km52t::testing::Chars;
using km52t::testing::Hex;

// A frame in a buffer that an earlier frame filled with `left` first.
struct Frame {
  // Left is copied in first and then overwritten from the start by bytes. Whatever of left lies
  // past bytes.size() stays behind as a stale tail.
  RxBuffer buf{};
  // This holds only the new frame's length; readers are handed it and must ignore the tail.
  std::size_t len = 0;
  explicit Frame(const Bytes& bytes, const Bytes& left = {}) {
    std::copy(left.begin(), left.end(), buf.begin());
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    len = bytes.size();
  }
};

// ModbusParams decodes a parameter read for either model and returns nothing when the frame fails
// its check.
TEST(ParamAnswers, ModbusParamsOfBothModels) {
  const Frame single(Hex("05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 47"));
  const auto a = ModbusParams(Model::T6512K, single.buf, single.len);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->address, 5);
  EXPECT_EQ(a->baudCode, 6);
  EXPECT_EQ(a->vRatio, 10);
  EXPECT_EQ(a->iRatio, 20);
  EXPECT_EQ(a->autoUpload, 600);

  // This is the same frame with its last byte raised by one, so the CRC no longer matches.
  Bytes wrong = Hex("05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 48");
  EXPECT_FALSE(ModbusParams(Model::T6512K, Frame(wrong).buf, wrong.size()));

  // T6534K: the address is the answer's own first byte, not RegAddrBaud's high byte.
  Bytes three = Hex("07 03 12 65 34 00 00 01 90 00 0F 0B 06 00 02 00 03 19 00 00 00");
  // AppendCrc seals the hand-made body, so only the decoding is under test here.
  AppendCrc(three);
  const auto b = ModbusParams(Model::T6534K, Frame(three).buf, three.size());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->address, 7);
  EXPECT_EQ(b->vRange, 400);
  EXPECT_EQ(b->iRange, 15);
  EXPECT_EQ(b->baudCode, 6);
  EXPECT_EQ(b->vRatio, 2);
  EXPECT_EQ(b->iRatio, 3);
}

// A reader must measure itself against the length it is given, not against what the buffer happens
// to hold.
TEST(ParamAnswers, AFrameShorterThanWhatItReadsIsDropped) {
  const Bytes whole = Hex("05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 47");
  // The first five bytes again: with the rest left over from before, the
  // buffer still passes the CRC, but the frame itself holds no answer.
  const Frame shorter(Bytes(whole.begin(), whole.begin() + 5), whole);
  EXPECT_FALSE(ModbusParams(Model::T6512K, shorter.buf, shorter.len));
  // The very same buffer passes once the length covers the whole answer.
  EXPECT_TRUE(ModbusParams(Model::T6512K, shorter.buf, whole.size()));

  Bytes echo = Hex("01 10 00 04 00 05");
  AppendCrc(echo);
  // Six echoed bytes plus two CRC bytes make the eight a write confirmation needs. Seven are
  // refused even though the stale eighth byte completes the echo.
  EXPECT_TRUE(ModbusWriteConfirmed(Frame(echo).buf, 8));
  EXPECT_FALSE(ModbusWriteConfirmed(Frame(Bytes(echo.begin(), echo.begin() + 7), echo).buf, 7));

  const Bytes setAddress = Hex("4C 57 07 21 07 2F 0D");
  // HexShortField returns the byte at the given index once the frame's sum checks. A five-byte
  // frame falls short of the seven bytes the check reads.
  EXPECT_EQ(HexShortField(Frame(setAddress).buf, 7, 2), 7);
  EXPECT_FALSE(HexShortField(Frame(Hex("4C 57 07 21 07"), setAddress).buf, 5, 2));

  const Bytes params = Chars("!1A0006 01\r");
  EXPECT_TRUE(AsciiParams(Frame(params).buf, params.size()));
  EXPECT_FALSE(AsciiParams(Frame(Chars("!1A00"), params).buf, 5));
  EXPECT_FALSE(AsciiRatePair(Frame(Chars("!05\r"), params).buf, 4))
      << "a short write answer reads no rate";
}

TEST(ParamAnswers, HexShortAnswersCheckOnlyTheirSum) {
  // Neither the lead nor the command is compared; the sum is taken mod 256.
  EXPECT_EQ(HexShortField(Frame(Hex("00 00 07 22 06 2F 00")).buf, 7, 4), 6);
  EXPECT_EQ(HexShortField(Frame(Hex("4C 57 F0 21 F0 01 0D")).buf, 7, 2), 0xF0);
  // Raising the sum byte by one is enough for the answer to be refused.
  EXPECT_FALSE(HexShortField(Frame(Hex("4C 57 07 22 06 30 0D")).buf, 7, 4));
}

// Codes 3 and 7 are read, while 8, 16 and a blank digit give no rate.
TEST(ParamAnswers, AsciiRatePairs) {
  struct Case {
    const char* frame;
    std::optional<std::uint8_t> code;
  };
  for (const Case& c : {Case{"!1A0003 01", 3}, Case{"!1A0007 01", 7}, Case{"!1A0008 01", {}},
                        Case{"!1A0016 01", {}}, Case{"!1A00 6 01", {}}}) {
    const Bytes f = Chars(c.frame);
    EXPECT_EQ(AsciiRatePair(Frame(f).buf, f.size()), c.code) << c.frame;
  }
  const Bytes f = Chars("!1A0006 01\r");
  // The address comes from the hex digits 1A, which is 26.
  EXPECT_EQ(AsciiParams(Frame(f).buf, f.size())->address, 26);
}

TEST(ParamAnswers, EnergyCountsInEachProtocol) {
  Bytes single = Hex("05 03 10 00 00 2A 30");
  single.resize(19, 0);
  AppendCrc(single);
  // The two CRC bytes are pinned, so a change in AppendCrc shows up here rather than as a failed
  // decode.
  EXPECT_EQ(single[19], 0x7F);
  EXPECT_EQ(single[20], 0x73);
  const auto m = Energy(3, Model::T6512K, Frame(single).buf, single.size());
  ASSERT_TRUE(m);
  // The bytes 2A 30 read as 10800, and the reverse count is all zero.
  EXPECT_EQ(m->forward, 10800);
  EXPECT_EQ(m->reverse, 0);
  // The T6534K reader does not take the single-phase model's longer energy answer.
  EXPECT_FALSE(Energy(3, Model::T6534K, Frame(single).buf, single.size()));

  const Bytes three = Hex("05 03 08 00 00 2A 30 00 00 00 00 C7 29");
  const auto t = Energy(3, Model::T6534K, Frame(three).buf, three.size());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->forward, 10800);

  // A 45-byte hex answer is built by hand: the sum of bytes 2 to 42, cut to one byte, goes in byte
  // 43.
  Bytes all(45, 0);
  all[0] = 0x4C;
  all[1] = 0x57;
  all[2] = 5;
  all[35] = 0x80;  // the highest bit set: 2^31, unsigned
  all[42] = 1;
  unsigned sum = 0;
  for (int i = 2; i <= 42; ++i) sum += all[static_cast<std::size_t>(i)];
  all[43] = static_cast<std::uint8_t>(sum);
  all[44] = 0x00;  // the end byte is not looked at
  const auto h = Energy(2, Model::T6534K, Frame(all).buf, all.size());
  ASSERT_TRUE(h);
  // A value of 2^31 comes back as a positive count, so the field is read unsigned.
  EXPECT_EQ(h->forward, 2147483648.0);
  EXPECT_EQ(h->reverse, 1);
  // Cut to 43 bytes, the frame lacks its sum byte and is refused despite the stale copy behind it.
  EXPECT_FALSE(Energy(2, Model::T6534K, Frame(Bytes(all.begin(), all.begin() + 43), all).buf, 43));

  std::string text =
      ">80000000"
      "00002A30";
  // The ASCII answer is ">" and two eight-digit hex counts, followed by two sum characters and a
  // carriage return.
  const Bytes body = Chars(text);
  const auto sum2 = ascii::AsciiSum(body, body.size());
  text += std::string(sum2.begin(), sum2.end()) + "\r";
  const auto a = Energy(1, Model::T6534K, Frame(Chars(text)).buf, text.size());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->forward, 2147483648.0);
  EXPECT_EQ(a->reverse, 10800);
  // Index 17 is the first sum character, right after the 17-character body, so flipping it breaks
  // only the checksum.
  text[17] = text[17] == '0' ? '1' : '0';
  EXPECT_FALSE(Energy(1, Model::T6534K, Frame(Chars(text)).buf, text.size()));
  // Protocol 0 reads no energy at all.
  EXPECT_FALSE(Energy(0, Model::T6534K, Frame(Chars(text)).buf, text.size()));
}

TEST(ParamAnswers, AClearIsConfirmedOnlyByItsOwnEcho) {
  const Bytes fromFive = Hex("05 10 00 0C 00 08 00 48");
  // A clear is confirmed by an eight-byte echo that carries the expected address.
  EXPECT_TRUE(ClearConfirmed(3, Frame(fromFive).buf, 8, 5));
  EXPECT_FALSE(ClearConfirmed(3, Frame(Hex("06 10 00 0C 00 08 00 7B")).buf, 8, 5))
      << "another address, with a good CRC";
  Bytes otherCount = Hex("05 10 00 0C 00 04");
  AppendCrc(otherCount);
  // The echo of a different register count is refused even with a sound CRC.
  EXPECT_FALSE(ClearConfirmed(3, Frame(otherCount).buf, 8, 5));
  EXPECT_FALSE(ClearConfirmed(3, Frame(Hex("05 10 00 0C 00 08 00"), fromFive).buf, 7, 5));

  const Bytes hex = Hex("4C 57 05 31 00 00 00 00 36 0D");
  // The hex clear echo is checked by its sum. Protocol 1 confirms no clear from the short ASCII
  // answer.
  EXPECT_TRUE(ClearConfirmed(2, Frame(hex).buf, hex.size(), 0));
  EXPECT_FALSE(ClearConfirmed(2, Frame(Hex("4C 57 05 31 00 00 00 00 37 0D")).buf, 10, 0));
  EXPECT_FALSE(ClearConfirmed(1, Frame(Chars("!05\r")).buf, 4, 5));
}

// Random frames of random lengths, many of them sealed so that they pass:
// a reader takes a frame only when it holds every byte the reader looks at,
// and then exactly when the protocol's own check passes.
TEST(ParamAnswers, RandomFramesAreTakenOnlyWhole) {
  // A fixed seed keeps the 20000 rounds the same on every run.
  std::mt19937 rng(52);
  for (int round = 0; round < 20000; ++round) {
    RxBuffer b{};
    const std::size_t fill = rng() % 48;
    for (std::size_t i = 0; i < fill; ++i) b[i] = static_cast<std::uint8_t>(rng());
    // n is at most 21, so the sealed CRC lands at most at bytes 22 and 23. It covers the bytes
    // before it, which gives a mix of sealed and random frames.
    const std::size_t n = rng() % 22;  // seal a CRC after b0..bn now and then
    if (rng() % 2) {
      const CrcResult c = CrcOf(std::span(b.data(), n + 1));
      b[n + 1] = c.lo;
      b[n + 2] = c.hi;
    }
    const std::size_t len = rng() % 48;
    // Each reader must agree exactly with its protocol's check, gated by the fewest bytes that
    // check reads: 15 and 23 for the two MODBUS parameter reads, 8 for a write echo, 6 for a hex
    // short answer, and 21, 44 and 19 for the energy reads.
    EXPECT_EQ(ModbusParams(Model::T6512K, b, len).has_value(),
              len >= 15 && modbus::CheckReadParams(Model::T6512K, b) == Check::Ok);
    EXPECT_EQ(ModbusParams(Model::T6534K, b, len).has_value(),
              len >= 23 && modbus::CheckReadParams(Model::T6534K, b) == Check::Ok);
    EXPECT_EQ(ModbusWriteConfirmed(b, len), len >= 8 && modbus::CheckWriteParams(b) == Check::Ok);
    EXPECT_EQ(HexShortField(b, len, 2).has_value(),
              len >= 6 && hexp::CheckShortAnswer(b) == Check::Ok);
    EXPECT_EQ(Energy(3, Model::T6512K, b, len).has_value(),
              len >= 21 && modbus::CheckReadEnergy(Model::T6512K, b) == Check::Ok);
    EXPECT_EQ(Energy(2, Model::T6534K, b, len).has_value(),
              len >= 44 && hexp::CheckReadAllParams(b) == Check::Ok);
    EXPECT_EQ(Energy(1, Model::T6534K, b, len).has_value(),
              len >= 19 && ascii::CheckReadEnergy(b) == Check::Ok);
    EXPECT_EQ(ClearConfirmed(3, b, len, b[0]),
              len >= 8 && modbus::CheckClearEnergy(b, b[0]) == Check::Ok);
    // AsciiParams is required to take any frame of 7 bytes or more, whatever its content.
    EXPECT_EQ(AsciiParams(b, len).has_value(), len >= 7);
  }
}

TEST(ParamAnswers, EnergyScale) {
  // EnergyKWh scales count × factor / 10800000, so 10800 × 1250 / 10800000 = 1.25.
  EXPECT_DOUBLE_EQ(EnergyKWh(10800, 1250), 1.25);
  EXPECT_DOUBLE_EQ(EnergyKWh(10800000, 1), 1.0);
  EXPECT_DOUBLE_EQ(EnergyKWh(10800000, 1250), 1250.0);
}

}  // namespace
}  // namespace km52t::params
