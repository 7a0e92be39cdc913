#pragma once
// The search range boxes always hold a number from 0 up to, not including, 256.

#include <optional>
#include <string>
#include <string_view>

namespace km52t {

// The text a range box must be set to after a change, or nothing when the
// text may stay: above 0 and below 256 stays, 0 or less gives "0", 256 or
// more "255", an empty text "0", anything that is not a number "255".
std::optional<std::string> RangeCorrection(std::string_view text);

// The whole address a range box names: rounded half to even, and a number
// from 255.5 up to 256 narrowed to 255. Not a number gives 0.
int RangeAddress(std::string_view text);

}  // namespace km52t
