#pragma once
// The group a user refused a serial device may join to open it (dialout on
// Debian). Only a group that joining would help is named: no one should be
// told to join root's group, nor a group that may not write the device.

#include <string>

namespace km52t {

// By name, or by number when the group has none. Empty when path cannot be
// looked at, and unless it is a character device whose group may read and
// write it and is not group 0.
std::string GroupToJoin(const std::string& path);

}  // namespace km52t
