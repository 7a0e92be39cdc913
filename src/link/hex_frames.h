#pragma once
// The three-phase module's hexadecimal protocol: 4C 57, address, command,
// data, HexSum, 0D.

#include <cstdint>
#include <span>

#include "link/answer_check.h"
#include "link/bytes.h"

namespace km52t::hexp {

inline constexpr std::uint8_t kLead0 = 0x4C;
inline constexpr std::uint8_t kLead1 = 0x57;
inline constexpr std::uint8_t kEnd = 0x0D;
inline constexpr std::uint8_t CmdReadAddress = 0x20;
inline constexpr std::uint8_t CmdSetAddress = 0x21;
inline constexpr std::uint8_t CmdSetBaud = 0x22;
inline constexpr std::uint8_t CmdReadAll = 0x30;
inline constexpr std::uint8_t CmdClearEnergy = 0x31;

// Sum of bytes[from..to] inclusive, modulo 256; never reads past the end.
std::uint8_t HexSum(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to);

Bytes ReadAddress(std::uint8_t addr);  // addr 0 is the broadcast query
Bytes SetAddress(std::uint8_t addr, std::uint8_t newAddr);
Bytes SetBaud(std::uint8_t newAddr, std::uint8_t baudCode);
Bytes ReadAll(std::uint8_t addr);
Bytes ClearEnergy(std::uint8_t addr);

// Detection window: b0 = 4C, b1 = 57, b3 = 20 and b5 = HexSum(b2..b4).
Check CheckReadAddressDetect(const RxBuffer& b);
// Parameter window: ReadAddress, SetAddress and SetBaud answers, b5 only.
Check CheckShortAnswer(const RxBuffer& b);
// Measurement window: b43 = HexSum(b2..b42) and b44 = 0D.
Check CheckReadAllMeasure(const RxBuffer& b);
// Parameter window: b43 only.
Check CheckReadAllParams(const RxBuffer& b);
// b8 = HexSum(b2..b7).
Check CheckClearEnergy(const RxBuffer& b);

}  // namespace km52t::hexp
