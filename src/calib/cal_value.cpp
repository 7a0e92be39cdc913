#include "calib/cal_value.h"

namespace km52t::cal {

std::optional<long long> WholeNumber(std::string_view text, long long max) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > max) return std::nullopt;  // also keeps a long row of digits from overflowing
  }
  return v;
}

}  // namespace km52t::cal
