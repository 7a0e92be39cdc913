#pragma once
// Texts of the status bar panels of the main windows. Where a value has no
// text the panel keeps what it shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace km52t {

// 1..8 give "串口：COM1".."串口：COM8".
std::optional<std::string> PortPanelText(int commPort);
// "9600,n,8,1" gives "波特率：9600B"; the five port settings texts only.
std::optional<std::string> RatePanelText(std::string_view settings);
// 1 "ASCII通讯", 2 "十六进制通讯", 3 "MODBUS通讯"; 0 (none chosen) gives nothing.
std::optional<std::string> ProtocolPanelText(std::uint8_t option);

}  // namespace km52t
