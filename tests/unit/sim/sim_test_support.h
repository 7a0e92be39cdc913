#pragma once
// Feeds a simulated module as a line would, and reads answers the way the
// windows do: from a receive buffer at fixed positions.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "link/bytes.h"
#include "sim/lib/module.h"

namespace sim::testing {

// "01 03 0A" -> {0x01, 0x03, 0x0A}.
inline km52t::Bytes Hex(std::string_view text) {
  km52t::Bytes out;
  int nibble = -1;
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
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

inline km52t::Bytes Chars(std::string_view text) {
  return km52t::Bytes(text.begin(), text.end());
}

// Sends requests to a module byte by byte, each request after a pause.
class Line {
 public:
  explicit Line(Module& m) : m_(m) {}

  // Every reply the bytes bring, sent back to back at baud (0: the module's rate).
  std::vector<Reply> sendAll(const km52t::Bytes& bytes, int baud = 0) {
    if (baud == 0) baud = m_.baud();
    nowUs_ += 1'000'000;  // a silence before the request
    std::vector<Reply> replies;
    for (std::uint8_t b : bytes) {
      nowUs_ += CharUs(baud);
      if (std::optional<Reply> r = m_.hear(b, baud, nowUs_)) replies.push_back(*r);
    }
    return replies;
  }

  // The one reply to a request; nothing when it got none.
  std::optional<Reply> ask(const km52t::Bytes& req, int baud = 0) {
    std::vector<Reply> r = sendAll(req, baud);
    if (r.empty()) return std::nullopt;
    return r.back();
  }

  // The answer's bytes, or empty when none came.
  km52t::Bytes answer(const km52t::Bytes& req, int baud = 0) {
    std::optional<Reply> r = ask(req, baud);
    return r ? r->joined() : km52t::Bytes{};
  }

  // Moves time on without a byte.
  void pauseUs(std::int64_t us) { nowUs_ += us; }
  std::int64_t nowUs() const { return nowUs_; }

 private:
  Module& m_;
  std::int64_t nowUs_ = 0;
};

// A frame at index 0 of a receive buffer, as the windows find it.
inline km52t::RxBuffer Rx(const km52t::Bytes& frame) {
  km52t::RxBuffer b{};
  for (std::size_t i = 0; i < frame.size() && i < b.size(); ++i) b[i] = frame[i];
  return b;
}

inline std::uint16_t U16At(const km52t::Bytes& f, std::size_t i) {
  return static_cast<std::uint16_t>(f.at(i) << 8 | f.at(i + 1));
}

// The windows' sign rules, read back from the raw field.
inline long OnesComplementValue(std::uint16_t raw) {
  return (raw & 0x8000) ? -static_cast<long>(65535 - raw) : static_cast<long>(raw);
}
inline long SignMagnitudeValue(std::uint16_t raw) {
  return (raw & 0x8000) ? -static_cast<long>(raw & 0x7FFF) : static_cast<long>(raw);
}

}  // namespace sim::testing
