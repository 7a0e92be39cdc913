#pragma once
// The options Qt takes from km52t's command line: those of QGuiApplication
// and QApplication, the xcb plugin's and -testability. The command line
// accepts them and leaves them to Qt; --help-all lists them.

#include <span>
#include <string>
#include <string_view>

namespace km52t {

struct ToolkitOption {
  const char* name;   // without the leading "-"
  const char* value;  // the value's name in the help, or null when it takes none
  const char* what;
  // Qt also reads "-name=value"; the others only take the next argument.
  bool joined = false;
};

std::span<const ToolkitOption> ToolkitOptions();
// The option of that name, or null.
const ToolkitOption* FindToolkitOption(std::string_view name);

// The table as help text, one option a line.
std::string ToolkitOptionsHelp();

}  // namespace km52t
