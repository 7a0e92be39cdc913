#pragma once

#include <cstdint>

namespace km52t {

enum class Model { T6512K, T6534K };

// RegModel values; the windows show them as "6512" and "6534".
inline constexpr std::uint16_t kModelNumberT6512K = 0x6512;
inline constexpr std::uint16_t kModelNumberT6534K = 0x6534;

}  // namespace km52t
