#pragma once
// Reading the number in a box's text: an optional sign, digits with an
// optional fraction, blanks around it ignored.

#include <optional>
#include <string_view>

namespace km52t {

std::optional<double> ReadDecimal(std::string_view text);

}  // namespace km52t
