#pragma once
// The range rules of the parameter boxes: what a box's text becomes when it
// is empty, too large or too small. Text that holds no number counts as empty.

#include <optional>
#include <string>
#include <string_view>

namespace km52t::params {

struct BoxRange {
  double min;
  double max;
  const char* whenEmpty;  // also the text of a box whose text is no number
  const char* whenBelow;
};

inline constexpr BoxRange kAddressRange{1, 249, "1", "1"};
inline constexpr BoxRange kVoltRatioRange{1, 1000, "1", "1"};
inline constexpr BoxRange kCurrRatioRange{1, 2000, "1", "1"};
// 0 is off; a value from 1 to 9 means off too.
inline constexpr BoxRange kAutoUploadRange{10, 65535, "10", "0"};

// The text the box must take instead, or nothing when its text stands.
std::optional<std::string> RangeFix(std::string_view text, const BoxRange& range);

// The whole-number value that a write sends from a box (the fraction of a
// pasted "1.5" is dropped); 0 when the text holds no number.
unsigned WholeValue(std::string_view text);

}  // namespace km52t::params
