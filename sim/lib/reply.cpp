/*
 * Concatenates the parts' bytes in order, dropping the pauses between them.
 */
#include "sim/lib/reply.h"

namespace sim {

km52t::Bytes Reply::joined() const {
  km52t::Bytes all;
  for (const ReplyPart& p : parts) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
  return all;
}

}  // namespace sim
