/*
 * Converts raw 16-bit module fields to signed integers under two sign conventions.
 */
#include "measure/reading_scale.h"

namespace km52t::measure {

int OnesComplement(std::uint16_t raw) {
  return raw & 0x8000 ? -(65535 - static_cast<int>(raw)) : static_cast<int>(raw);
}

int SignMagnitude(std::uint16_t raw) {
  return raw & 0x8000 ? -static_cast<int>(raw & 0x7FFF) : static_cast<int>(raw);
}

}  // namespace km52t::measure
