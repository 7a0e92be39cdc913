#pragma once
// A libmodbus slave at the far end of a pty pair whose near end the program
// opens as its port. A test fixture takes it as a second base; the program,
// reset in the fixture's TearDown, goes before any of these.

#include <optional>

#include "support/modbus_slave.h"
#include "support/pty.h"
#include "support/pty_relay.h"

namespace km52t::test {

struct SlaveOnPtys {
  Pty programSide;  // the program's COM1
  Pty slaveSide;
  PtyRelay relay{programSide, slaveSide};
  std::optional<ModbusSlave> slave;
};

}  // namespace km52t::test
