#pragma once
// Byte containers shared by the protocol code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace km52t {

// The receive buffer holds indices 0 to 19000; a frame always starts at 0.
inline constexpr std::size_t kRxBufSize = 19001;
using RxBuffer = std::array<std::uint8_t, kRxBufSize>;

// A whole request, written to the port in one piece.
using Bytes = std::vector<std::uint8_t>;

}  // namespace km52t
