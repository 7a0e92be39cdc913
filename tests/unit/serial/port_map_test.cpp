/*
 * Tests PortMap, which maps port numbers 1 to 8 to device paths. By default port n is
 * /dev/ttyS(n-1), and numbers outside 1 to 8 give an empty path and are ignored by set.
 * parseAssignment accepts only text of the form "COMn=path" and changes at most one port.
 */
#include "link/serial/port_map.h"

#include <gtest/gtest.h>

namespace km52t {
namespace {

TEST(PortMap, DefaultsAreTheFirstEightSerialPortsAndOtherNumbersNameNothing) {
  const PortMap map;
  EXPECT_EQ(map.path(1), "/dev/ttyS0");
  EXPECT_EQ(map.path(4), "/dev/ttyS3");
  EXPECT_EQ(map.path(8), "/dev/ttyS7");
  EXPECT_EQ(map.path(0), "");
  EXPECT_EQ(map.path(9), "");
  EXPECT_EQ(map.path(-1), "");
}

TEST(PortMap, SetReplacesOnePortOnly) {
  PortMap map;
  map.set(2, "/dev/ttyUSB0");
  map.set(9, "/dev/ttyUSB9");  // no such port number: ignored
  EXPECT_EQ(map.path(2), "/dev/ttyUSB0");
  EXPECT_EQ(map.path(1), "/dev/ttyS0");
  EXPECT_EQ(map.path(3), "/dev/ttyS2");
  EXPECT_EQ(map.path(9), "");
}

TEST(PortMap, ParseAssignment) {
  struct Case {
    const char* text;
    bool accepted;
    int port;  // which port changes when accepted
    const char* path;
  };
  // Only the first "=" separates, so a path may hold "=" itself. The upper-case "COM" prefix is
  // case-sensitive, the number must be 1 to 8, and an empty path or a missing "=" is refused.
  const Case cases[] = {
      {"COM1=/dev/ttyUSB0", true, 1, "/dev/ttyUSB0"},
      {"COM8=/dev/pts/3", true, 8, "/dev/pts/3"},
      {"COM3=/dev/serial/by-id/usb-FTDI=x", true, 3, "/dev/serial/by-id/usb-FTDI=x"},
      {"COM0=/dev/ttyUSB0", false, 0, ""},
      {"COM9=/dev/ttyUSB0", false, 0, ""},
      {"COM10=/dev/ttyUSB0", false, 0, ""},
      {"COM1=", false, 0, ""},
      {"COM1", false, 0, ""},
      {"COM1:/dev/ttyUSB0", false, 0, ""},
      {"com1=/dev/ttyUSB0", false, 0, ""},
      {"", false, 0, ""},
  };
  // Each case uses a fresh map, and every other port must still equal a default map's path. So a
  // refused text changes nothing, and an accepted one touches only its own port.
  for (const Case& c : cases) {
    PortMap map;
    EXPECT_EQ(map.parseAssignment(c.text), c.accepted) << c.text;
    const PortMap untouched;
    for (int n = 1; n <= 8; ++n) {
      const std::string expected = (c.accepted && n == c.port) ? c.path : untouched.path(n);
      EXPECT_EQ(map.path(n), expected) << c.text << " port " << n;
    }
  }
}

}  // namespace
}  // namespace km52t
