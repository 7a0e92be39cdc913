#pragma once
// The number in a calibration box: a whole number from 0 to max, written in
// decimal digits, blanks around it allowed. A sign, a fraction, an exponent or
// anything else makes it no usable number.

#include <optional>
#include <string_view>

namespace km52t::cal {

std::optional<long long> WholeNumber(std::string_view text, long long max);

}  // namespace km52t::cal
