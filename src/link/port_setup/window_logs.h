#pragma once
// Which window's log takes a received frame. Each main window registers its
// number, its log and its "显示报文" box; the frame end looks up only the
// active window.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace km52t {

struct WindowLog {
  std::function<bool()> showsLines;                    // the window's Check1 is ticked
  std::function<void(const std::string&)> appendLine;  // append and move the caret to the end
  bool threePhase = false;                             // windows 3, 5 and 8
};

class WindowLogs {
 public:
  void add(std::uint8_t windowNumber, WindowLog log) { logs_[windowNumber] = std::move(log); }
  const WindowLog* find(std::uint8_t windowNumber) const {
    auto it = logs_.find(windowNumber);
    return it == logs_.end() ? nullptr : &it->second;
  }
  // The protocol choice of the three-phase detection window (0 until it exists).
  std::function<std::uint8_t()> threePhaseOption;

 private:
  std::map<std::uint8_t, WindowLog> logs_;
};

}  // namespace km52t
