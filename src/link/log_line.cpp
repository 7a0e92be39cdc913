/*
 * Formats the message-log lines. Each byte becomes two hex digits and a blank, or one character.
 * The text follows a "TX: " or "RX: " lead, and Tail adds blanks, the time and CR LF. RX lines get
 * 5 blanks and TX lines get 6.
 */
#include "link/log_line.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace km52t {

namespace {

// Bytes below 0x80 pass through as they are. Higher bytes become two UTF-8 bytes, e.g. 0xE9: 0xC0
// | 3 gives C3 and 0x80 | 0x29 gives A9.
void AppendChar(std::string& out, std::uint8_t b) {
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else {
    // Latin-1 code point as two UTF-8 bytes.
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
}

void AppendHh(std::string& out, std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // b >> 4 and b & 0x0F are both 0 to 15, so both indexes stay among the 16 digits.
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 0x0F]);
}

std::string HexEach(std::string_view lead, std::span<const std::uint8_t> bytes) {
  std::string s(lead);
  // Three characters per byte, plus room for the tail: up to 6 blanks, 8 time characters and CR
  // LF.
  s.reserve(lead.size() + bytes.size() * 3 + 16);
  for (std::uint8_t b : bytes) {
    AppendHh(s, b);
    s.push_back(' ');
  }
  return s;
}

std::string Tail(std::string s, int blanks, TimeOfDay t) {
  s.append(static_cast<std::size_t>(blanks), ' ');
  s += TimeText(t);
  s += "\r\n";
  return s;
}

}  // namespace

std::string TimeText(TimeOfDay t) {
  char buf[40];
  // snprintf cuts the text at the buffer size rather than overrunning it; values wider than two
  // digits print in full.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string Hh(std::uint8_t b) {
  std::string s;
  AppendHh(s, b);
  return s;
}

std::string BytesAsChars(std::span<const std::uint8_t> bytes) {
  std::string s;
  s.reserve(bytes.size());
  for (std::uint8_t b : bytes) AppendChar(s, b);
  return s;
}

std::string RxHexLine(std::span<const std::uint8_t> bytes, TimeOfDay t) {
  return Tail(HexEach("RX: ", bytes), 5, t);
}

std::string RxCharLine(std::span<const std::uint8_t> bytes, TimeOfDay t) {
  return Tail("RX: " + BytesAsChars(bytes), 5, t);
}

std::string TxByteListLine(std::span<const std::uint8_t> bytes, TimeOfDay t) {
  return Tail(HexEach("TX: ", bytes), 6, t);
}

std::string TxJoinedLine(std::span<const std::uint8_t> bytes, TimeOfDay t) {
  std::string s = HexEach("TX: ", bytes);
  // Without the check, an empty span would lose the blank after "TX:".
  if (!bytes.empty()) s.pop_back();  // no blank after the last byte
  return Tail(std::move(s), 6, t);
}

std::string TxCharLine(std::span<const std::uint8_t> bytes, TimeOfDay t) {
  return Tail("TX: " + BytesAsChars(bytes), 6, t);
}

std::string TxBroadcastAsciiLine(TimeOfDay t) {
  return Tail("TX: $00M", 6, t);
}

}  // namespace km52t
