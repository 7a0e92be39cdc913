/*
 * Tests the MODBUS request builders, answer checks and field readers against hand-written frames.
 * Requests are compared as hex text including their CRC. The checks get the whole receive buffer
 * and must judge only the length of the answer they expect. So the tests change what follows the
 * frame, flip single bits, and lay one answer over another. The readers are checked for byte
 * order, unsigned counts, layouts that differ by model, and reads at the end of the buffer.
 */
#include "link/modbus_frames.h"

#include <gtest/gtest.h>

#include "link/crc16.h"
#include "test_bytes.h"

namespace km52t::modbus {
namespace {

using testing::Hex;
using testing::HexText;
using testing::Rx;

TEST(ModbusRequests, Bytes) {
  // One value set serves both models' WriteParams, so the two frames differ only by model.
  const WriteParamsValues params{
      .newAddress = 5, .baudCode = 6, .voltRatio = 100, .currRatio = 200, .autoUpload = 60};
  // The two models differ in start register and count: measure 0048 and 10 registers against 0040
  // and 17 (0x11); energy 8 registers against 4; params 0004 and 5 against 0000 and 9. ClearEnergy
  // writes 8 zero registers from 000C.
  const struct {
    const char* name;
    Bytes frame;
    const char* bytes;
  } cases[] = {
      {"broadcast ReadModel", ReadModel(kBroadcast), "00 03 00 00 00 01 85 DB"},
      {"ReadModel 01", ReadModel(1), "01 03 00 00 00 01 84 0A"},
      {"ReadScale 01", ReadScale(1), "01 03 00 00 00 07 04 08"},
      {"ReadMeasure T6512K", ReadMeasure(Model::T6512K, 1), "01 03 00 48 00 0A 45 DB"},
      {"ReadMeasure T6534K", ReadMeasure(Model::T6534K, 1), "01 03 00 40 00 11 84 12"},
      {"ReadEnergy T6512K", ReadEnergy(Model::T6512K, 5), "05 03 00 0C 00 08 85 8B"},
      {"ReadEnergy T6534K", ReadEnergy(Model::T6534K, 5), "05 03 00 0C 00 04 85 8E"},
      {"ReadParams T6512K", ReadParams(Model::T6512K, 1), "01 03 00 04 00 05 C4 08"},
      {"ReadParams T6534K", ReadParams(Model::T6534K, 1), "01 03 00 00 00 09 85 CC"},
      {"WriteParams T6512K", WriteParams(Model::T6512K, 1, params),
       "01 10 00 04 00 05 0A 05 06 00 64 00 C8 19 00 00 3C FC D7"},
      {"WriteParams T6534K", WriteParams(Model::T6534K, 1, params),
       "01 10 00 04 00 04 08 05 06 00 64 00 C8 19 00 1A 2C"},
      {"ClearEnergy 01", ClearEnergy(1),
       "01 10 00 0C 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexText(c.frame), c.bytes);
  }
}

// Values above 255 prove the byte order: 1000 gives 03 E8, 2000 gives 07 D0, 65535 gives FF FF.
TEST(ModbusRequests, WriteParamsCarriesEveryFieldHighByteFirst) {
  const Bytes f = WriteParams(Model::T6512K, 0xF9,
                              {.newAddress = 0xAB,
                               .baudCode = 0,
                               .voltRatio = 1000,
                               .currRatio = 2000,
                               .autoUpload = 65535});
  // 19 bytes are 7 of header (address, 10, start, count, byte count), 10 of data and 2 of CRC.
  ASSERT_EQ(f.size(), 19u);
  // The last two bytes are cut off, so only the body is compared.
  EXPECT_EQ(HexText(Bytes(f.begin(), f.end() - 2)),
            "F9 10 00 04 00 05 0A AB 00 03 E8 07 D0 19 00 FF FF");
  const Bytes g = WriteParams(Model::T6534K, 1, {.autoUpload = 1234});
  // 17 bytes are 7 of header, 8 of data (four registers) and 2 of CRC.
  EXPECT_EQ(g.size(), 17u);  // the three-phase write never carries the auto-upload value
}

// Address 01, function 03, byte count 02, then the model register 0x6512 and the CRC.
TEST(ModbusChecks, ReadModelAnswer) {
  const RxBuffer ok = Rx(Hex("01 03 02 65 12 13 19"));
  EXPECT_EQ(CheckReadModel(ok), Check::Ok);
  const ModelAnswer a = ReadModelFields(ok);
  EXPECT_EQ(a.address, 1);
  EXPECT_EQ(a.model, kModelNumberT6512K);

  // Swapped CRC bytes fail, and so does a changed data byte under the old CRC.
  EXPECT_EQ(CheckReadModel(Rx(Hex("01 03 02 65 12 19 13"))), Check::BadCrc);
  EXPECT_EQ(CheckReadModel(Rx(Hex("01 03 02 65 34 13 19"))), Check::BadCrc);
}

// Every answer is checked at its own length, whatever follows in the buffer.
TEST(ModbusChecks, EachAnswerAtItsLength) {
  // The lambdas capture nothing, so they convert to the plain function pointer the table holds.
  const struct {
    const char* name;
    Bytes frame;
    Check (*check)(const RxBuffer&);
  } cases[] = {
      {"ReadScale", Hex("01 03 0E 65 34 00 00 00 FA 00 32 05 06 00 64 00 C8 64 7F"),
       CheckReadScale},
      {"ReadEnergy 8 registers",
       Hex("05 03 10 00 00 2A 30 00 00 00 00 00 00 00 00 00 00 00 00 7F 73"),
       [](const RxBuffer& b) { return CheckReadEnergy(Model::T6512K, b); }},
      {"ReadEnergy 4 registers", Hex("05 03 08 00 00 2A 30 00 00 00 00 C7 29"),
       [](const RxBuffer& b) { return CheckReadEnergy(Model::T6534K, b); }},
      {"ReadParams T6512K", Hex("01 03 0A 05 0E 00 64 00 C8 19 00 00 3C BB 9D"),
       [](const RxBuffer& b) { return CheckReadParams(Model::T6512K, b); }},
      {"ReadParams T6534K",
       Hex("05 03 12 65 34 00 00 00 FA 00 32 05 06 00 64 00 C8 19 00 00 00 BB A2"),
       [](const RxBuffer& b) { return CheckReadParams(Model::T6534K, b); }},
      {"WriteParams echo", Hex("01 10 00 04 00 05 41 CB"), CheckWriteParams},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer behind the frame holds 00 or FF; neither may change the result.
    for (std::uint8_t tail : {0x00, 0xFF}) {
      EXPECT_EQ(c.check(Rx(c.frame, tail)), Check::Ok);
      // One flipped bit anywhere, CRC bytes included, is caught.
      for (std::size_t i = 0; i < c.frame.size(); ++i) {
        Bytes broken = c.frame;
        // Only the lowest bit of byte i changes, which is the smallest error a CRC must catch.
        broken[i] ^= 0x01;
        EXPECT_EQ(c.check(Rx(broken, tail)), Check::BadCrc) << "byte " << i;
      }
    }
  }
}

// The single-phase answer is 3 bytes of header and 20 of data plus CRC, 25 in all; the three-phase
// one is 3 + 34 + 2 = 39.
TEST(ModbusChecks, MeasureAnswersOfBothModels) {
  Bytes single = Hex("01 03 14");
  single.resize(23, 0x11);
  AppendCrc(single);
  Bytes three = Hex("01 03 22");
  three.resize(37, 0x22);
  AppendCrc(three);
  EXPECT_EQ(CheckReadMeasure(Model::T6512K, Rx(single)), Check::Ok);
  EXPECT_EQ(CheckReadMeasure(Model::T6534K, Rx(three)), Check::Ok);
  // Read at 39 bytes, the 25-byte answer takes its CRC from the FF fill, so it fails.
  EXPECT_EQ(CheckReadMeasure(Model::T6534K, Rx(single, 0xFF)), Check::BadCrc);
  // Read at 25 bytes, the 39-byte answer takes data bytes 0x22 as its CRC.
  EXPECT_EQ(CheckReadMeasure(Model::T6512K, Rx(three, 0xFF)), Check::BadCrc);
}

TEST(ModbusChecks, LateAnswerOfTheOtherLengthFails) {
  // A 13-byte energy answer on top of the tail of a 39-byte measure answer.
  Bytes three = Hex("05 03 22");
  three.resize(37, 0x33);
  AppendCrc(three);
  RxBuffer b = Rx(three);
  const Bytes energy = Hex("05 03 08 00 00 2A 30 00 00 00 00 C7 29");
  // The first 13 bytes now hold a valid energy answer. The measure check, reading 39 bytes, finds
  // the old CRC no longer matches the changed start.
  std::copy(energy.begin(), energy.end(), b.begin());
  EXPECT_EQ(CheckReadEnergy(Model::T6534K, b), Check::Ok);
  EXPECT_EQ(CheckReadMeasure(Model::T6534K, b), Check::BadCrc);
}

// The echo is 8 bytes: address, 10, start 000C, count 0008 and CRC. Address and content are judged
// apart from the CRC.
TEST(ModbusChecks, ClearEnergyEcho) {
  const struct {
    const char* frame;
    std::uint8_t addr;
    Check expected;
  } cases[] = {
      {"05 10 00 0C 00 08 00 48", 5, Check::Ok},
      {"06 10 00 0C 00 08 00 7B", 5, Check::BadEcho},  // another module, valid CRC
      {"05 10 00 0C 00 08 00 48", 6, Check::BadEcho},
      {"05 10 00 0D 00 08 51 88", 5, Check::BadEcho},  // another register, valid CRC
      {"05 10 00 0C 00 08 48 00", 5, Check::BadCrc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(CheckClearEnergy(Rx(Hex(c.frame)), c.addr), c.expected);
  }
  // Any other function, count or start register with its own valid CRC is no confirmation.
  for (const char* body : {"05 03 00 0C 00 08", "05 10 00 0C 00 04", "05 10 01 0C 00 08"}) {
    SCOPED_TRACE(body);
    Bytes f = Hex(body);
    // The CRC is made valid, so only the echo's content can fail it.
    AppendCrc(f);
    EXPECT_EQ(CheckClearEnergy(Rx(f), 5), Check::BadEcho);
  }
}

// Forward is read from bytes 3..6 and reverse from 7..10, high word first, whatever the byte count
// says. 80 00 00 00 reads as 2147483648 and never as a negative number.
TEST(ModbusFields, EnergyCountsAreUnsigned) {
  const struct {
    const char* frame;
    std::uint32_t forward, reverse;
  } cases[] = {
      {"05 03 10 00 00 2A 30 00 00 00 00", 10800, 0},
      {"05 03 08 00 00 00 00 00 00 2A 30", 0, 10800},
      {"05 03 08 80 00 00 00 FF FF FF FF", 2147483648u, 4294967295u},
      {"05 03 08 00 A4 CB 80 12 34 56 78", 10800000, 0x12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const EnergyAnswer e = ReadEnergyFields(Rx(Hex(c.frame)));
    EXPECT_EQ(e.forward, c.forward);
    EXPECT_EQ(e.reverse, c.reverse);
  }
}

TEST(ModbusFields, ScaleAndParams) {
  // Registers: model 6534, 0000, 00FA = 250, 0032 = 50, 0506, 0064 = 100, 00C8 = 200, then the
  // CRC.
  const RxBuffer scale = Rx(Hex("01 03 0E 65 34 00 00 00 FA 00 32 05 06 00 64 00 C8 64 7F"));
  const ScaleAnswer s = ReadScaleFields(scale);
  EXPECT_EQ(s.vRange, 250);
  EXPECT_EQ(s.iRange, 50);
  EXPECT_EQ(s.vRatio, 100);
  EXPECT_EQ(s.iRatio, 200);

  // Single-phase: address from register 0004, BaudCode from its low 3 bits.
  const ParamsAnswer p1 =
      ReadParamsFields(Model::T6512K, Rx(Hex("01 03 0A 05 0E 00 64 00 C8 19 00 00 3C BB 9D")));
  // Register 0004 is 0x050E: its high byte gives address 5, and 0x0E & 7 gives BaudCode 6.
  EXPECT_EQ(p1.address, 5);
  EXPECT_EQ(p1.baudCode, 6);
  EXPECT_EQ(p1.vRatio, 100);
  EXPECT_EQ(p1.iRatio, 200);
  EXPECT_EQ(p1.autoUpload, 60);

  // Three-phase: the address is the answer's own b0, not register 0004.
  const ParamsAnswer p3 = ReadParamsFields(
      Model::T6534K,
      Rx(Hex("05 03 12 65 34 00 00 00 FA 00 32 09 0F 00 64 00 C8 19 00 00 00 11 CD")));
  // Register 0004 here is 0x090F, so 9 would be wrong; 5 comes from byte 0, and 0x0F & 7 gives
  // BaudCode 7.
  EXPECT_EQ(p3.address, 5);
  EXPECT_EQ(p3.vRange, 250);
  EXPECT_EQ(p3.iRange, 50);
  EXPECT_EQ(p3.baudCode, 7);
  EXPECT_EQ(p3.vRatio, 100);
  EXPECT_EQ(p3.iRatio, 200);
}

// Reads are high byte first, and positions past the end count as 0. An offset of SIZE_MAX, where
// offset + 1 wraps to 0, still takes nothing from the all-FF buffer.
TEST(ModbusFields, ReadersStayInsideTheBuffer) {
  RxBuffer b;
  b.fill(0xFF);
  EXPECT_EQ(U16(b, kRxBufSize - 2), 0xFFFF);
  EXPECT_EQ(U16(b, kRxBufSize - 1), 0xFF00);  // the byte after the end reads as 0
  EXPECT_EQ(U32(b, kRxBufSize - 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, kRxBufSize - 2), 0xFFFF0000u);
  EXPECT_EQ(U32(b, static_cast<std::size_t>(-1)), 0u);
  EXPECT_EQ(U16(b, static_cast<std::size_t>(-1)), 0u);
}

}  // namespace
}  // namespace km52t::modbus
