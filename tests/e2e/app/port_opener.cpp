// km52t as it starts, with OK pressed at once on the port set-up window (its
// first choices: COM1, 9600 baud). Prints "open" once the port is open, then
// runs until it is ended, as km52t does.

#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/command_line.h"
#include "app/program.h"
#include "app/run_windows.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  km52t::StartPlan plan = km52t::PlanStart(arguments, km52t::Settings::defaultPath());
  if (plan.action != km52t::StartPlan::Action::Run) {
    std::fprintf(stderr, "port_opener: %s\n", plan.error.c_str());
    return 2;
  }
  return km52t::RunWindows(plan, argc, argv, [](km52t::Program& program) {
    QTimer::singleShot(0, program.form1().Command2, [&program] {
      program.form1().Command2->click();
      std::puts(program.form1().MSComm1.PortOpen() ? "open" : "not open");
      std::fflush(stdout);
    });
  });
}
