#pragma once
// The answers the parameter windows take, read from the frame the reception
// handed over. Each reader gives nothing when the frame fails its check or is
// shorter than the last byte the reader looks at, so that no value comes from
// bytes an earlier frame left in the buffer.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/bytes.h"
#include "link/modbus_frames.h"
#include "link/module_model.h"

namespace km52t::params {

// MODBUS ReadParams: 15 bytes (T6512K) or 23 (T6534K), CRC checked.
std::optional<modbus::ParamsAnswer> ModbusParams(Model m, const RxBuffer& b, std::size_t len);
// MODBUS WriteParams answer: 8 bytes, CRC of b0..b5 checked.
bool ModbusWriteConfirmed(const RxBuffer& b, std::size_t len);

// Hexadecimal ReadAddress, SetAddress and SetBaud answers: when b5 is the
// HexSum of b2..b4, the byte at `field` (2 for the address, 4 for the rate code).
std::optional<std::uint8_t> HexShortField(const RxBuffer& b, std::size_t len, std::size_t field);

// The BaudCode that the two characters at b5, b6 of an ASCII answer name:
// "03".."07" give 3..7, any other pair (or a frame without them) nothing.
std::optional<std::uint8_t> AsciiRatePair(const RxBuffer& b, std::size_t len);
// ASCII ReadParams answer: the address from b1-b2 and the rate pair; nothing
// when the frame is too short for both.
struct AsciiParamsAnswer {
  std::uint8_t address;
  std::optional<std::uint8_t> baudCode;
};
std::optional<AsciiParamsAnswer> AsciiParams(const RxBuffer& b, std::size_t len);

// Energy counts of an energy answer in a protocol (1 ASCII, 2 hexadecimal,
// 3 MODBUS), checked by its CRC, HexSum or AsciiSum.
struct EnergyCounts {
  double forward;
  double reverse;
};
std::optional<EnergyCounts> Energy(std::uint8_t protocol, Model m, const RxBuffer& b,
                                   std::size_t len);

// A confirmed energy clear: MODBUS from `address` echoing function, register
// and count with a good CRC; hexadecimal with b8 the HexSum of b2..b7. ASCII
// answers are not examined and never count here.
bool ClearConfirmed(std::uint8_t protocol, const RxBuffer& b, std::size_t len,
                    std::uint8_t address);

// kWh of a count: count x K / 3600 / 1000 / 3, K = VR x VK x IR x IK.
double EnergyKWh(double count, double k);

}  // namespace km52t::params
