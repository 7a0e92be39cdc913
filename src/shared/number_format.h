#pragma once
// Number texts of the reading boxes and the range and ratio boxes.

#include <string>

namespace km52t {

// "0.0###": at least one digit on each side of the point, at most four
// decimals, rounded half away from zero on the value's decimal form to 15
// significant digits (0 -> "0.0", 1.25 -> "1.25", 1.23456 -> "1.2346",
// -0.5 -> "-0.5", 0.00075 -> "0.0008").
// A value that rounds to zero shows as "0.0", without a sign.
std::string FormatReading(double v);
// "0.0#": the same with at most two decimals (50 -> "50.0", 49.99 -> "49.99").
std::string FormatFrequency(double v);
// The plain decimal text of a box value: "5", "1.5", "250"; no trailing zeros,
// at most 15 significant digits (0.1 + 0.2 -> "0.3"; 17 near the largest
// double, which 15 digits would round past).
std::string FormatPlain(double v);
// Values that are not finite show as std::to_chars writes them ("inf", "-nan").

}  // namespace km52t
