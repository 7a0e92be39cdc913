#include <termios.h>
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <iostream>
#include <string>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "shared/password_hash.h"
#include "toolkit/qt_clock.h"

namespace {

// Reads one line from standard input and prints its hash, for the settings
// file. A password typed at a terminal is not echoed.
int hashPassword() {
  termios saved{};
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
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::cout << km52t::HashPassword(password) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--hash-password") return hashPassword();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KM52T"));
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption(
      {QStringLiteral("config"), QStringLiteral("Settings file."), QStringLiteral("FILE")});
  parser.addOption({QStringLiteral("port"),
                    QStringLiteral("Device of a port, such as COM1=/dev/ttyUSB0."),
                    QStringLiteral("COMn=PATH")});
  parser.addOption({QStringLiteral("hash-password"),
                    QStringLiteral("Print the hash of a password read on standard input.")});
  parser.process(app);

  const std::string configPath = parser.isSet(QStringLiteral("config"))
                                     ? parser.value(QStringLiteral("config")).toStdString()
                                     : km52t::Settings::defaultPath();
  km52t::Settings settings = km52t::Settings::load(configPath);

  km52t::PortMap ports;
  for (int n = 1; n <= 8; ++n)
    if (!settings.portPaths[n - 1].empty()) ports.set(n, settings.portPaths[n - 1]);
  for (const QString& value : parser.values(QStringLiteral("port"))) {
    if (!ports.parseAssignment(value.toStdString())) {
      std::cerr << "km52t: --port takes COMn=PATH with n from 1 to 8, not " << value.toStdString()
                << '\n';
      return 2;
    }
  }

  km52t::QtClock clock;
  km52t::Program program(std::move(settings), std::move(ports), clock, nullptr,
                         std::make_unique<km52t::QSerialPortDevice>());
  program.start();
  return app.exec();
}
