/*
 * Turns the command line into a plan from PlanStart and then does one of three things: it hashes a
 * password read from standard input, prints the plan's output and error and exits with its code,
 * or hands the plan to RunWindows. The password path never makes an application object.
 */
#include <termios.h>
#include <unistd.h>
#include <QStringList>
#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/run_windows.h"
#include "shared/password_hash.h"

namespace {

// Reads one line from standard input and prints its hash, for the settings
// file. A password typed at a terminal is not echoed.
int hashPassword() {
  termios saved{};
  // Echo is turned off only when standard input is a terminal whose settings could be read; piped
  // input is read as it comes, with no prompt.
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << "Password: " << std::flush;
  }
  std::string password;
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
  }
  if (!read) {
    std::cerr << "km52t: no password on standard input\n";
    return 1;
  }
  // A trailing carriage return, as from a file with CR LF line ends, is dropped so it does not
  // become part of the hash.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::cout << km52t::HashPassword(password) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  km52t::StartPlan plan = km52t::PlanStart(arguments, km52t::Settings::defaultPath());
  switch (plan.action) {
    case km52t::StartPlan::Action::HashPassword:
      return hashPassword();
    case km52t::StartPlan::Action::Exit:
      std::cout << plan.output << std::flush;
      if (!plan.error.empty()) std::cerr << "km52t: " << plan.error << '\n';
      return plan.exitCode;
    case km52t::StartPlan::Action::Run:
      break;
  }

  // The real argc and argv go on as well, since the application object takes Qt's own options from
  // them.
  return km52t::RunWindows(plan, argc, argv);
}
