/*
 * Keeps one table of the five supported rates and answers every lookup from it, so codes, rate
 * texts, port settings and baud values agree with one another. A lookup by rate text or settings
 * scans the table and gives a pointer into it, or null when nothing matches.
 */
#include "link/baud.h"

#include <array>

namespace km52t {

namespace {

struct Rate {
  std::uint8_t code;
  int baud;
  std::string_view rateText;
  std::string_view settings;
};

constexpr std::array<Rate, 5> kRates{{
    {3, 1200, "1200B", "1200,n,8,1"},
    {4, 2400, "2400B", "2400,n,8,1"},
    {5, 4800, "4800B", "4800,n,8,1"},
    {6, 9600, "9600B", "9600,n,8,1"},
    {7, 19200, "19200B", "19200,n,8,1"},
}};

const Rate* ByRateText(std::string_view text) {
  for (const Rate& r : kRates)
    if (r.rateText == text) return &r;
  return nullptr;
}

const Rate* BySettings(std::string_view settings) {
  for (const Rate& r : kRates)
    if (r.settings == settings) return &r;
  return nullptr;
}

}  // namespace

std::uint8_t BaudCode(std::string_view rateText) {
  const Rate* r = ByRateText(rateText);
  // An unknown rate text gives code 0, which no row of the table uses.
  return r ? r->code : 0;
}

std::optional<std::string> RateTextOfCode(std::uint8_t code) {
  for (const Rate& r : kRates)
    if (r.code == code) return std::string(r.rateText);
  return std::nullopt;
}

std::optional<std::string> SettingsOfRateText(std::string_view rateText) {
  const Rate* r = ByRateText(rateText);
  if (!r) return std::nullopt;
  return std::string(r->settings);
}

std::optional<std::string> RateTextOfSettings(std::string_view settings) {
  const Rate* r = BySettings(settings);
  if (!r) return std::nullopt;
  return std::string(r->rateText);
}

std::optional<int> BaudOfSettings(std::string_view settings) {
  const Rate* r = BySettings(settings);
  if (!r) return std::nullopt;
  return r->baud;
}

int FrameGapMs(int baud) {
  // 480 bits at `baud` bits per second: 480000 / baud ms.
  if (baud <= 0) return 0;
  // Integer division truncates: 19200 gives exactly 25, while 7200 would give 66.
  return 480000 / baud;
}

}  // namespace km52t
