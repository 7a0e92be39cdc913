#pragma once
// The part of a start that needs the display: the application object and the
// program on Qt's timers, Qt's boxes and a real serial port, until it ends.

#include <functional>

#include "app/command_line.h"

namespace km52t {

class Program;

// Runs until the program ends and gives the exit status. When a signal ended
// it, the process ends by that signal once every object is gone. started,
// where given, is called once the port set-up window is shown.
int RunWindows(StartPlan& plan, int& argc, char** argv,
               const std::function<void(Program&)>& started = {});

}  // namespace km52t
