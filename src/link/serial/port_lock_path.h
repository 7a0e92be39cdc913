#pragma once
// Where QSerialPort keeps the lock file of a port, and whether a lock file
// there keeps this user out. The program, the simulator and the tests must
// agree on it, and QSerialPort does not tell.

#include <string>

namespace km52t {

// QSerialPort's rule for the device at devicePath: the port's name ("/dev/"
// taken off the front) with each '/' made '_', after "LCK..", in the first
// of Qt's lock folders that may be read and that either holds that file
// already or may be written. Empty when no folder will do.
std::string PortLockFilePath(const std::string& devicePath);

// Whether a lock file stands at lockPath that this user may not remove:
// one of another owner, for a user who is not root.
bool LockFileBarsThisUser(const std::string& lockPath);

}  // namespace km52t
