/*
 * Builds MODBUS RTU function 03 reads and function 10 writes with the CRC appended, and checks and
 * reads answers at fixed offsets in the receive buffer. The model changes only the start register
 * and the count. A read answer is the address, the function, a byte count, then the registers high
 * byte first, so register k of the read sits at b[3 + 2k]. Field readers go through At, which
 * reads 0 past the buffer's end.
 */
#include "link/modbus_frames.h"

#include "link/crc16.h"

namespace km52t::modbus {

namespace {

std::uint8_t Hi(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t Lo(std::uint16_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}

// Function 03: read `count` holding registers from `start`.
Bytes ReadRequest(std::uint8_t addr, std::uint16_t start, std::uint16_t count) {
  Bytes f{addr, kFnRead, Hi(start), Lo(start), Hi(count), Lo(count)};
  AppendCrc(f);
  return f;
}

Check CrcCheck(const RxBuffer& b, std::uint8_t n) {
  return CrcMatches(b, n) ? Check::Ok : Check::BadCrc;
}

// Byte i + k, or 0 past the end of the buffer (also when i + k would wrap).
std::uint8_t At(const RxBuffer& b, std::size_t i, std::size_t k) {
  // Compares k with the room left after i instead of adding i + k, so large values cannot wrap
  // round to a small index.
  return i < b.size() && k < b.size() - i ? b[i + k] : 0;
}

}  // namespace

Bytes ReadModel(std::uint8_t addr) {
  return ReadRequest(addr, RegModel, 1);
}

Bytes ReadScale(std::uint8_t addr) {
  return ReadRequest(addr, RegModel, 7);
}

Bytes ReadMeasure(Model m, std::uint8_t addr) {
  return m == Model::T6512K ? ReadRequest(addr, RegMeasure1, 10)
                            : ReadRequest(addr, RegMeasure3, 17);
}

Bytes ReadEnergy(Model m, std::uint8_t addr) {
  return ReadRequest(addr, RegEnergyFwd, m == Model::T6512K ? 8 : 4);
}

Bytes ReadParams(Model m, std::uint8_t addr) {
  return m == Model::T6512K ? ReadRequest(addr, RegAddrBaud, 5) : ReadRequest(addr, RegModel, 9);
}

Bytes WriteParams(Model m, std::uint8_t addr, const WriteParamsValues& v) {
  const bool single = m == Model::T6512K;
  // The T6512K writes registers 4 to 8, ending with auto-upload; the other model stops at the
  // fixed register 7. The byte count is twice the register count: 10 or 8.
  const std::uint16_t count = single ? 5 : 4;
  Bytes f{addr,
          kFnWrite,
          Hi(RegAddrBaud),
          Lo(RegAddrBaud),
          Hi(count),
          Lo(count),
          static_cast<std::uint8_t>(count * 2),
          v.newAddress,
          v.baudCode,
          Hi(v.voltRatio),
          Lo(v.voltRatio),
          Hi(v.currRatio),
          Lo(v.currRatio),
          Hi(kFixedValue),
          Lo(kFixedValue)};
  if (single) {
    f.push_back(Hi(v.autoUpload));
    f.push_back(Lo(v.autoUpload));
  }
  AppendCrc(f);
  return f;
}

Bytes ClearEnergy(std::uint8_t addr) {
  // Writes 8 registers (16 zero bytes, byte count 0x10) from register 0C, which covers both u32
  // energy counters at 0C and 0E.
  Bytes f{addr, kFnWrite, Hi(RegEnergyFwd), Lo(RegEnergyFwd), 0x00, 0x08, 0x10};
  f.insert(f.end(), 16, 0x00);
  AppendCrc(f);
  return f;
}

Check CheckReadModel(const RxBuffer& b) {
  return CrcCheck(b, 4);
}
Check CheckReadScale(const RxBuffer& b) {
  return CrcCheck(b, 16);
}
Check CheckReadMeasure(Model m, const RxBuffer& b) {
  // n is the last byte before the CRC: 3 header bytes plus two per register, less one. 10
  // registers give 3 + 20 - 1 = 22; 17 registers give 36.
  return CrcCheck(b, m == Model::T6512K ? 22 : 36);
}
Check CheckReadEnergy(Model m, const RxBuffer& b) {
  return CrcCheck(b, m == Model::T6512K ? 18 : 10);
}
Check CheckReadParams(Model m, const RxBuffer& b) {
  return CrcCheck(b, m == Model::T6512K ? 12 : 20);
}
Check CheckWriteParams(const RxBuffer& b) {
  return CrcCheck(b, 5);
}

Check CheckClearEnergy(const RxBuffer& b, std::uint8_t addr) {
  // The CRC is tested first, so a corrupt frame reports BadCrc even when its echo also differs.
  // After that, b0 must be the address asked, and b1 to b5 must repeat the function, start and
  // count of the ClearEnergy request.
  if (!CrcMatches(b, 5)) return Check::BadCrc;
  const std::uint8_t echo[5] = {kFnWrite, Hi(RegEnergyFwd), Lo(RegEnergyFwd), 0x00, 0x08};
  if (b[0] != addr) return Check::BadEcho;
  for (std::size_t i = 0; i < 5; ++i)
    if (b[i + 1] != echo[i]) return Check::BadEcho;
  return Check::Ok;
}

std::uint16_t U16(const RxBuffer& b, std::size_t i) {
  // Big-endian: b[i] is the high byte and b[i + 1] the low byte.
  return static_cast<std::uint16_t>((At(b, i, 0) << 8) | At(b, i, 1));
}

std::uint32_t U32(const RxBuffer& b, std::size_t i) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | At(b, i, k);
  return v;
}

ModelAnswer ReadModelFields(const RxBuffer& b) {
  // The value of register 0 follows the address, function and byte count, at b3 and b4.
  return {b[0], U16(b, 3)};
}

ScaleAnswer ReadScaleFields(const RxBuffer& b) {
  return {U16(b, 7), U16(b, 9), U16(b, 13), U16(b, 15)};
}

EnergyAnswer ReadEnergyFields(const RxBuffer& b) {
  return {U32(b, 3), U32(b, 7)};
}

ParamsAnswer ReadParamsFields(Model m, const RxBuffer& b) {
  // Value-initialized, so the fields the model does not carry stay 0.
  ParamsAnswer a{};
  // The T6512K read starts at register 4: its address is that register's high byte (b3), its baud
  // code the low byte (b4), and auto-upload (register 8) is at b11. The other model's read starts
  // at register 0, which puts register 4 at b11 and b12. For that model the address comes from the
  // frame's own address byte, b0.
  if (m == Model::T6512K) {
    a.address = b[3];
    a.baudCode = static_cast<std::uint8_t>(b[4] & 7);
    a.vRatio = U16(b, 5);
    a.iRatio = U16(b, 7);
    a.autoUpload = U16(b, 11);
  } else {
    a.address = b[0];
    a.vRange = U16(b, 7);
    a.iRange = U16(b, 9);
    a.baudCode = static_cast<std::uint8_t>(b[12] & 7);
    a.vRatio = U16(b, 13);
    a.iRatio = U16(b, 15);
  }
  return a;
}

}  // namespace km52t::modbus
