/*
 * Decodes the hex and signed decimal fields that ASCII answers carry as characters, reading the
 * receive buffer at a given offset.
 */
#include "link/ascii_numbers.h"

namespace km52t {

std::uint8_t HexToByte(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c < '0') return 0;
  // 55 is 'A' minus 10, so "A" gives 10 and "F" gives 15.
  return static_cast<std::uint8_t>(c - 55);
}

float HexToSng(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<float>(c - '0');
  return static_cast<float>(static_cast<int>(c) - 55);
}

double Hex8ToDbl(const RxBuffer& buf, std::uint8_t p) {
  // p + 7 is at most 262, inside the buffer.
  double value = 0.0;
  double weight = 268435456.0;  // 16^7
  // The weight falls by 16 each step, so the eighth digit counts once.
  for (std::size_t k = 0; k < 8; ++k) {
    value += static_cast<double>(HexToSng(buf[std::size_t{p} + k])) * weight;
    weight /= 16.0;
  }
  return value;
}

double DecToSng(const RxBuffer& buf, std::uint8_t p) {
  const std::size_t i = p;
  auto digit = [&](std::size_t k) { return static_cast<int>(buf[i + k]) - 48; };
  // In ten-thousandths first: one division gives the double nearest the field.
  const int tenThousandths =
      digit(1) * 10000 + digit(3) * 1000 + digit(4) * 100 + digit(5) * 10 + digit(6);
  const double value = tenThousandths / 10000.0;
  // For "-1.2345" the digits give 12345, so the value is -1.2345.
  return buf[i] == '+' ? value : -value;
}

}  // namespace km52t
