/*
 * Rebuilds QSerialPort's lock file path for a device from a fixed list of folders, and tells
 * whether a lock file there belongs to another user.
 */
#include "link/serial/port_lock_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace km52t {

namespace {

// QDir::tempPath(): $TMPDIR, else /tmp, without a trailing '/'.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives /tmp; trailing slashes are cut, though "/" alone stays.
  std::string path = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PortLockFilePath(const std::string& devicePath) {
  // The folders and their order are those of Qt 6's QSerialPort for Unix.
  const std::vector<std::string> folders = {
      "/var/lock", "/etc/locks",        "/var/spool/locks", "/var/spool/uucp", "/tmp",
      "/var/tmp",  "/var/lock/lockdev", "/run/lock",        TempFolder(),
  };
  // "/dev/ttyUSB0" gives "ttyUSB0", and "/dev/serial/by-id/x" gives "serial_by-id_x"; a path
  // outside /dev keeps its leading '/', so "/tmp/a" gives "_tmp_a".
  std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
  for (char& c : name)
    if (c == '/') c = '_';
  for (const std::string& folder : folders) {
    const std::string file = folder + "/LCK.." + name;
    if (::access(folder.c_str(), R_OK) == 0 &&
        (Exists(file) || ::access(folder.c_str(), W_OK) == 0))
      return file;
  }
  return {};
}

bool LockFileBarsThisUser(const std::string& lockPath) {
  struct stat st {};
  // lstat judges a link at the lock path by the link's own owner; a missing file bars no one, and
  // root is never barred.
  if (lockPath.empty() || ::lstat(lockPath.c_str(), &st) != 0) return false;
  return ::geteuid() != 0 && st.st_uid != ::geteuid();
}

}  // namespace km52t
