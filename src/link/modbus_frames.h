#pragma once
// MODBUS RTU requests, answer checks and field readers, with the modules'
// register map. Checks and readers take the receive buffer and fixed positions:
// the frame's length is never known to them.

#include <cstdint>

#include "link/answer_check.h"
#include "link/bytes.h"
#include "link/module_model.h"

namespace km52t::modbus {

inline constexpr std::uint8_t kBroadcast = 0x00;
inline constexpr std::uint8_t kFnRead = 0x03;
inline constexpr std::uint8_t kFnWrite = 0x10;

// Register map.
inline constexpr std::uint16_t RegModel = 0x0000;
inline constexpr std::uint16_t RegVRange = 0x0002;    // volts
inline constexpr std::uint16_t RegIRange = 0x0003;    // 0.1 A
inline constexpr std::uint16_t RegAddrBaud = 0x0004;  // high: address, low: BaudCode (low 3 bits)
inline constexpr std::uint16_t RegVRatio = 0x0005;
inline constexpr std::uint16_t RegIRatio = 0x0006;
inline constexpr std::uint16_t RegFixed = 0x0007;       // always written 0x1900
inline constexpr std::uint16_t RegAutoUpload = 0x0008;  // 0 = off
inline constexpr std::uint16_t RegEnergyFwd = 0x000C;   // u32
inline constexpr std::uint16_t RegEnergyRev = 0x000E;   // u32
inline constexpr std::uint16_t RegMeasure3 = 0x0040;    // three-phase measurements 0040..0050
inline constexpr std::uint16_t RegMeasure1 = 0x0048;    // single-phase measurements 0048..0051
inline constexpr std::uint16_t kFixedValue = 0x1900;

// Requests, CRC included.
Bytes ReadModel(std::uint8_t addr);  // addr 0 is the broadcast query
Bytes ReadScale(std::uint8_t addr);
Bytes ReadMeasure(Model m, std::uint8_t addr);
Bytes ReadEnergy(Model m, std::uint8_t addr);  // 8 registers for the T6512K, 4 for the T6534K
Bytes ReadParams(Model m, std::uint8_t addr);

struct WriteParamsValues {
  std::uint8_t newAddress = 1;
  std::uint8_t baudCode = 6;
  std::uint16_t voltRatio = 1;
  std::uint16_t currRatio = 1;
  std::uint16_t autoUpload = 0;  // T6512K only
};
Bytes WriteParams(Model m, std::uint8_t addr, const WriteParamsValues& v);
Bytes ClearEnergy(std::uint8_t addr);

// Answer checks: the CRC over b0..bn, compared low byte first at b(n+1), b(n+2).
Check CheckReadModel(const RxBuffer& b);             // n = 4
Check CheckReadScale(const RxBuffer& b);             // n = 16
Check CheckReadMeasure(Model m, const RxBuffer& b);  // n = 22 / 36
Check CheckReadEnergy(Model m, const RxBuffer& b);   // n = 18 (8 registers) / 10 (4 registers)
Check CheckReadParams(Model m, const RxBuffer& b);   // n = 12 / 20
Check CheckWriteParams(const RxBuffer& b);           // n = 5
// CRC of b0..b5, then b0 = addr and b1..b5 = 10 00 0C 00 08.
Check CheckClearEnergy(const RxBuffer& b, std::uint8_t addr);

// Field readers (high byte first). Bytes past the end of the buffer read as 0.
std::uint16_t U16(const RxBuffer& b, std::size_t i);
std::uint32_t U32(const RxBuffer& b, std::size_t i);

struct ModelAnswer {
  std::uint8_t address;  // b0
  std::uint16_t model;   // b3-b4
};
ModelAnswer ReadModelFields(const RxBuffer& b);

struct ScaleAnswer {
  std::uint16_t vRange, iRange, vRatio, iRatio;
};
ScaleAnswer ReadScaleFields(const RxBuffer& b);

struct EnergyAnswer {
  std::uint32_t forward, reverse;  // b3, b7
};
EnergyAnswer ReadEnergyFields(const RxBuffer& b);

struct ParamsAnswer {
  std::uint8_t address;
  std::uint8_t baudCode;  // already masked with 7
  std::uint16_t vRatio, iRatio;
  std::uint16_t autoUpload;      // T6512K only
  std::uint16_t vRange, iRange;  // T6534K only
};
ParamsAnswer ReadParamsFields(Model m, const RxBuffer& b);

}  // namespace km52t::modbus
