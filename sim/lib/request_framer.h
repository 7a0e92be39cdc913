#pragma once
// How a module splits what it hears into requests.
//
// A frame starts after a silence of 3.5 character times (as a MODBUS RTU slave
// keeps it) or right after the previous request. Its first bytes tell which
// protocol it belongs to and how long it is, so the request is complete, and
// can be answered, with its last byte. Bytes that fit no request, and any
// garbled byte, spoil the frame until the next silence.

#include <cstdint>
#include <optional>

#include "link/bytes.h"

namespace sim {

enum class RequestKind { Modbus, Hex, Ascii, Calibration };

struct Request {
  RequestKind kind;
  km52t::Bytes bytes;
};

class RequestFramer {
 public:
  // b is the byte whose last bit arrived at atUs; byteUs is the length of one
  // character at the module's rate.
  std::optional<Request> add(std::uint8_t b, bool garbled, std::int64_t atUs, std::int64_t byteUs);

 private:
  void restart();

  km52t::Bytes buf_;
  bool spoiled_ = false;
  bool heardAny_ = false;
  std::int64_t lastUs_ = 0;
};

}  // namespace sim
