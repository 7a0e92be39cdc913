#pragma once
// The three-phase module's ASCII protocol: a lead character, two upper-case hex
// address digits, a command text and CR.

#include <cstdint>
#include <span>

#include "link/answer_check.h"
#include "link/bytes.h"

namespace km52t::ascii {

inline constexpr std::uint8_t kCR = 0x0D;
inline constexpr std::uint8_t kAnswerLead = '!';

// The sum of chars[0..count-1] modulo 256 as two upper-case hex digits, high first.
std::array<std::uint8_t, 2> AsciiSum(std::span<const std::uint8_t> chars, std::size_t count);

Bytes ReadModel(std::uint8_t addr);  // addr 0 is the broadcast query "$00M"
Bytes ReadParams(std::uint8_t addr);
Bytes ReadMeasure(std::uint8_t addr);
Bytes ReadPhasePower(std::uint8_t addr);
Bytes ReadEnergy(std::uint8_t addr);
// baudCode 3..7 goes out as the digit "3".."7", any other code as the byte 00.
Bytes WriteParams(std::uint8_t addr, std::uint8_t newAddr, std::uint8_t baudCode);
Bytes ClearEnergy(std::uint8_t addr);

// b0 = "!".
Check CheckReadModel(const RxBuffer& b);
// b17-b18 = AsciiSum of b0..b16.
Check CheckReadEnergy(const RxBuffer& b);

// Two hex digit characters at b[p], b[p+1]: 16 x first + second, modulo 256
// when they are not upper-case digits. Bytes past the end of the buffer read as 0.
std::uint8_t AddressAt(const RxBuffer& b, std::size_t p);

}  // namespace km52t::ascii
