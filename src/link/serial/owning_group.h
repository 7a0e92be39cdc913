#pragma once
// The group that owns a device node: what a user refused the device must
// join (dialout on Debian for the serial ports).

#include <string>

namespace km52t {

// By name, or by number when the group has none; empty when the path cannot
// be looked at.
std::string OwningGroup(const std::string& path);

}  // namespace km52t
