/*
 * Keeps eight device paths at index COM number minus one; the constructor's defaults may be
 * overwritten through set or parseAssignment.
 */
#include "link/serial/port_map.h"

#include <utility>

namespace km52t {

PortMap::PortMap() {
  for (int n = 1; n <= 8; ++n) paths_[n - 1] = "/dev/ttyS" + std::to_string(n - 1);
}

std::string PortMap::path(int n) const {
  if (n < 1 || n > 8) return {};
  return paths_[n - 1];
}

void PortMap::set(int n, std::string path) {
  if (n < 1 || n > 8) return;
  paths_[n - 1] = std::move(path);
}

bool PortMap::parseAssignment(const std::string& text) {
  // Exactly "COM" + one digit 1..8 + "=" + a path.
  if (text.size() < 6 || text.compare(0, 3, "COM") != 0 || text[4] != '=') return false;
  const char digit = text[3];
  if (digit < '1' || digit > '8') return false;
  set(digit - '0', text.substr(5));
  return true;
}

}  // namespace km52t
