#pragma once
// What a module sends back for one request: one or more parts, each after a
// silence, all at the rate the module had when the request came.

#include <cstdint>
#include <vector>

#include "link/bytes.h"

namespace sim {

struct ReplyPart {
  std::int64_t pauseUs =
      0;  // silence before these bytes: after the request, or after the previous part
  km52t::Bytes bytes;
};

struct Reply {
  int baud = 9600;
  std::vector<ReplyPart> parts;

  km52t::Bytes joined() const;
};

}  // namespace sim
