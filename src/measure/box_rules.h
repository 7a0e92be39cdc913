#pragma once
// The range and ratio boxes of a measurement window guard their own text: a
// key that is not a digit sets the box's key flag, and every change of the
// text, by the user or by the program, passes the box's rule.

#include <optional>
#include <string>
#include <string_view>

namespace km52t::measure {

struct BoxRule {
  std::string_view reset;  // the text a flagged box falls back to
  bool limited;            // ratios: 1 up to max
  double max;
  std::string_view maxText;
};

inline constexpr BoxRule kVoltRangeRule{"250", false, 0, ""};
inline constexpr BoxRule kCurrRangeRule{"5", false, 0, ""};
inline constexpr BoxRule kVoltRatioRule{"1", true, 1000, "1000"};
inline constexpr BoxRule kCurrRatioRule{"1", true, 2000, "2000"};

// A key flag: true for every character code but the digits.
bool BadKey(int keyAscii);

// The text the box must be set to after a change, or nothing when it may
// stay. Setting it is a change of its own, which passes the rule again. A
// ratio text that is no number (pasted with the mouse) counts as below 1.
std::optional<std::string> BoxCorrection(const BoxRule& rule, std::string_view text, bool badKey);

// The number a box's text stands for in the reading scale; 0 when it is none.
double BoxValue(std::string_view text);

}  // namespace km52t::measure
