/*
 * Maps each Fault to the name of its enumerator. A value outside the enumeration falls past the
 * switch and gives "?".
 */
#include "sim/lib/faults.h"

namespace sim {

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None:
      return "None";
    case Fault::NoAnswer:
      return "NoAnswer";
    case Fault::CorruptByte:
      return "CorruptByte";
    case Fault::LateAnswer:
      return "LateAnswer";
    case Fault::SplitAnswer:
      return "SplitAnswer";
    case Fault::NoiseBurst:
      return "NoiseBurst";
    case Fault::ExceptionAnswer:
      return "ExceptionAnswer";
  }
  return "?";
}

}  // namespace sim
