#pragma once
// Byte helpers for the protocol tables: frames written as "01 03 00 48".

#include <cstdio>
#include <string>
#include <string_view>

#include "link/bytes.h"

namespace km52t::testing {

// "01 03 0A" -> {0x01, 0x03, 0x0A}; blanks are ignored.
inline Bytes Hex(std::string_view text) {
  Bytes out;
  int nibble = -1;
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else
      continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

inline Bytes Chars(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Upper-case hex digits with single blanks, for readable comparisons.
inline std::string HexText(const Bytes& bytes) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : bytes) {
    if (!s.empty()) s.push_back(' ');
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// The receive buffer after `frame` arrived on top of bytes that all hold `fill`.
inline RxBuffer Rx(const Bytes& frame, std::uint8_t fill = 0) {
  RxBuffer b;
  b.fill(fill);
  for (std::size_t i = 0; i < frame.size() && i < b.size(); ++i) b[i] = frame[i];
  return b;
}

}  // namespace km52t::testing
