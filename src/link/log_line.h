#pragma once
// The lines of the message logs: "TX: " or "RX: ", the frame, blanks, the time
// "HH:MM:SS" and CR LF. Text is UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace km52t {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

std::string TimeText(TimeOfDay t);  // "HH:MM:SS"
std::string Hh(std::uint8_t b);     // two upper-case hex digits

// Each byte as the character of its code. Codes above 127 show as the
// Latin-1 character of that code, so that every byte stays one character.
std::string BytesAsChars(std::span<const std::uint8_t> bytes);

// RX: hh and a blank for each byte, 5 blanks, time, CR LF.
std::string RxHexLine(std::span<const std::uint8_t> bytes, TimeOfDay t);
// RX: each byte as a character, 5 blanks, time, CR LF.
std::string RxCharLine(std::span<const std::uint8_t> bytes, TimeOfDay t);
// TX: hh and a blank for each byte, 6 blanks, time, CR LF.
std::string TxByteListLine(std::span<const std::uint8_t> bytes, TimeOfDay t);
// TX: hh separated by single blanks, 6 blanks, time, CR LF.
std::string TxJoinedLine(std::span<const std::uint8_t> bytes, TimeOfDay t);
// TX: each byte as a character (CR included), 6 blanks, time, CR LF.
std::string TxCharLine(std::span<const std::uint8_t> bytes, TimeOfDay t);
// "TX: $00M", 6 blanks, time, CR LF.
std::string TxBroadcastAsciiLine(TimeOfDay t);

}  // namespace km52t
