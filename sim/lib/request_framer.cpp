/*
 * Frames requests one byte at a time by the shape of their first bytes. ShapeOf looks at the
 * buffer so far and says one of three things: more bytes are needed, the bytes fit no request, or
 * the kind and length are known. add appends each byte to the buffer, restarting the frame after a
 * silence and returning the request once it reaches its known length, or a CR for the ASCII shape.
 * Once a frame is spoiled, every byte is dropped until the next silence.
 */
#include "sim/lib/request_framer.h"

namespace sim {

namespace {

// Longer than any request of the three protocols.
constexpr std::size_t kAsciiLimit = 32;

bool IsAsciiLead(std::uint8_t c) {
  return c == '$' || c == '#' || c == '%' || c == '&';
}
bool IsHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

struct Shape {
  enum { NeedMore, Junk, Known } state = NeedMore;
  RequestKind kind = RequestKind::Modbus;
  std::size_t length = 0;  // 0: ends with CR
};

Shape Junk() {
  return {Shape::Junk};
}
Shape NeedMore() {
  return {Shape::NeedMore};
}
Shape Known(RequestKind k, std::size_t length) {
  return {Shape::Known, k, length};
}

// The second byte is checked first, so any first byte with function 01..06 is taken as MODBUS.
// Example: function 0x10 with a seventh byte of 4 gives 9 + 4 = 13 bytes.
Shape ShapeOf(const km52t::Bytes& b) {
  if (b.size() < 2) return NeedMore();
  const std::uint8_t b0 = b[0], b1 = b[1];
  // Functions 01..06 have a fixed length; 0F and 10 carry a byte count.
  if (b1 >= 0x01 && b1 <= 0x06) return Known(RequestKind::Modbus, 8);
  if (b1 == 0x0F || b1 == 0x10)
    return b.size() < 7 ? NeedMore() : Known(RequestKind::Modbus, 9 + std::size_t{b[6]});
  if (b0 == 0x4C && b1 == 0x57) {
    if (b.size() < 4) return NeedMore();
    return Known(RequestKind::Hex, b[3] == 0x31 ? 10 : 7);
  }
  if (b0 == 0x61 && b1 == 0x6C) {
    if (b.size() < 5) return NeedMore();
    if (b[2] != 0x69 || b[3] != 0x00) return Junk();
    const std::size_t length = b[4] == 0x0B ? 7 : b[4] == 0x0E ? 9 : 5;
    return Known(RequestKind::Calibration, length);
  }
  if (IsAsciiLead(b0) && IsHexDigit(b1)) return Known(RequestKind::Ascii, 0);
  return Junk();
}

}  // namespace

void RequestFramer::restart() {
  buf_.clear();
  spoiled_ = false;
}

std::optional<Request> RequestFramer::add(std::uint8_t b, bool garbled, std::int64_t atUs,
                                          std::int64_t byteUs) {
  // The silence between two bytes is the time between their ends less one character.
  if (heardAny_ && 2 * (atUs - lastUs_ - byteUs) >= 7 * byteUs) restart();
  heardAny_ = true;
  lastUs_ = atUs;
  if (spoiled_) return std::nullopt;
  if (garbled) {
    spoiled_ = true;
    return std::nullopt;
  }
  buf_.push_back(b);
  const Shape s = ShapeOf(buf_);
  if (s.state == Shape::Junk) {
    spoiled_ = true;
    return std::nullopt;
  }
  if (s.state == Shape::NeedMore) return std::nullopt;
  // Length 0 is the ASCII shape, which ends at its first CR; the other shapes end at their counted
  // length.
  const bool complete = s.length == 0 ? b == 0x0D : buf_.size() == s.length;
  if (!complete) {
    // An ASCII frame that reaches 32 bytes without a CR is spoiled.
    if (s.length == 0 && buf_.size() >= kAsciiLimit) spoiled_ = true;
    return std::nullopt;
  }
  Request r{s.kind, std::move(buf_)};
  restart();
  return r;
}

}  // namespace sim
