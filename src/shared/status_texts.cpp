/*
 * Turns a port number, a port settings text and a protocol option into status bar texts; nothing
 * means the panel keeps its text.
 */
#include "shared/status_texts.h"

#include "link/baud.h"

namespace km52t {

std::optional<std::string> PortPanelText(int commPort) {
  if (commPort < 1 || commPort > 8) return std::nullopt;
  return "串口：COM" + std::to_string(commPort);
}

std::optional<std::string> RatePanelText(std::string_view settings) {
  // Any settings text RateTextOfSettings does not recognise gives no panel text.
  const auto rate = RateTextOfSettings(settings);
  if (!rate) return std::nullopt;
  return "波特率：" + *rate;
}

std::optional<std::string> ProtocolPanelText(std::uint8_t option) {
  switch (option) {
    case 1:
      return "ASCII通讯";
    case 2:
      return "十六进制通讯";
    case 3:
      return "MODBUS通讯";
    default:
      return std::nullopt;
  }
}

}  // namespace km52t
