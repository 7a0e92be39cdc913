#pragma once
// Baud rates: the module's BaudCode, the rate texts of the windows, the port
// settings texts and the frame-gap time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace km52t {

// "1200B".."19200B" give 3..7; any other text gives 0 (a write then carries 00).
std::uint8_t BaudCode(std::string_view rateText);
// 3..7 give "1200B".."19200B"; any other code gives nothing.
std::optional<std::string> RateTextOfCode(std::uint8_t code);

// "9600B" gives "9600,n,8,1"; an unknown rate text gives nothing.
std::optional<std::string> SettingsOfRateText(std::string_view rateText);
// "9600,n,8,1" gives "9600B"; any other settings text gives nothing.
std::optional<std::string> RateTextOfSettings(std::string_view settings);
// "9600,n,8,1" gives 9600; any other text gives nothing.
std::optional<int> BaudOfSettings(std::string_view settings);

// Frame-gap time in ms: 480 bit times, i.e. 48 characters of 10 bits.
// 1200 -> 400, 2400 -> 200, 4800 -> 100, 9600 -> 50, 19200 -> 25. A rate of
// 0 or less gives 0, an interval that never fires.
int FrameGapMs(int baud);

}  // namespace km52t
