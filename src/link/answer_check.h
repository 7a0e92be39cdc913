#pragma once
// Why an answer was refused. The windows only drop such a frame, but tests and
// the simulator name the fault with it.

namespace km52t {

enum class Check {
  Ok,
  BadCrc,   // MODBUS CRC-16 differs
  BadSum,   // HexSum or AsciiSum differs
  BadLead,  // lead bytes or lead character differ
  BadEnd,   // end byte differs
  BadEcho,  // echoed request bytes differ
};

const char* CheckName(Check c);

}  // namespace km52t
