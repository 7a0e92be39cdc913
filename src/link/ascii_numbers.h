#pragma once
// Decoders of the numbers that ASCII answers carry as characters.

#include <cstdint>

#include "link/bytes.h"

namespace km52t {

// "0".."9" give 0..9; any other code gives code - 55 ("A".."F" give 10..15,
// lower-case letters 42..47). A code below "0", which only a damaged frame
// holds, gives 0 rather than a negative byte.
std::uint8_t HexToByte(std::uint8_t c);
// The same rule in single precision (negative for codes below "7" that are not digits).
float HexToSng(std::uint8_t c);
// Eight hex digits at buf[p..p+7], most significant first, as an unsigned 32-bit value.
double Hex8ToDbl(const RxBuffer& buf, std::uint8_t p);
// A field such as "+1.2345" at buf[p..p+6]; any sign other than "+" is negative,
// the point and the digits are not tested. Kept in double, not single
// precision, so that a scaled field shows its exact decimal.
double DecToSng(const RxBuffer& buf, std::uint8_t p);

}  // namespace km52t
