/*
 * Maps each Check value to a short lower-case name; a value outside the enum gives "unknown".
 */
#include "link/answer_check.h"

namespace km52t {

const char* CheckName(Check c) {
  switch (c) {
    case Check::Ok:
      return "ok";
    case Check::BadCrc:
      return "bad crc";
    case Check::BadSum:
      return "bad sum";
    case Check::BadLead:
      return "bad lead";
    case Check::BadEnd:
      return "bad end";
    case Check::BadEcho:
      return "bad echo";
  }
  return "unknown";
}

}  // namespace km52t
