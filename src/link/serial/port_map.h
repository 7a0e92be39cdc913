#pragma once
// COM1..COM8 to device paths: defaults /dev/ttyS0../dev/ttyS7, then the
// settings (ports/COMn), then the command line (--port COM1=/dev/ttyUSB0).

#include <array>
#include <string>

namespace km52t {

class PortMap {
 public:
  PortMap();
  // n is 1..8; other numbers give an empty path.
  std::string path(int n) const;
  void set(int n, std::string path);
  // "COM1=/dev/ttyUSB0"; false when the text is not of that form.
  bool parseAssignment(const std::string& text);

 private:
  std::array<std::string, 8> paths_;
};

}  // namespace km52t
