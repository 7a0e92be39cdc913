#pragma once
// The command line and the settings file, read before the GUI application
// is made, so that help and every start-up error reach a terminal that has
// no display.

#include <QStringList>
#include <string>

#include "link/serial/port_map.h"
#include "shared/settings.h"

namespace km52t {

struct StartPlan {
  enum class Action {
    Run,           // open the windows with settings and ports
    HashPassword,  // print the hash of a password read on standard input
    Exit,          // print `output` (help) or `error` and end with exitCode
  };
  Action action = Action::Run;
  int exitCode = 0;
  std::string output;  // for standard output
  std::string error;   // one line for standard error, without "km52t: "
  Settings settings;
  PortMap ports;
  // Qt's -display, empty when not given: a display that cannot be reached
  // is named by where it was set.
  std::string displayOption;
};

// arguments as main got them, the program's name first. defaultConfig is the
// settings file read when --config names none; it need not exist.
StartPlan PlanStart(const QStringList& arguments, const std::string& defaultConfig);

}  // namespace km52t
