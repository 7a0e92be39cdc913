// "serial_probe hold PATH": opens PATH with QSerialPort, prints "held" and
// keeps it until its standard input closes or it is ended. Ended by SIGTERM,
// SIGINT or SIGHUP, it lets the port go as every program of ours does.

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "link/serial/open_port_record.h"
#include "link/serial/port_lock_path.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 || std::string(argv[1]) != "hold") {
    std::fprintf(stderr, "usage: serial_probe hold PATH\n");
    return 2;
  }
  QSerialPort port;
  port.setPortName(QString::fromStdString(argv[2]));
  int mark = -1;
  {
    km52t::PortOpening opening(km52t::PortLockFilePath(argv[2]));
    if (!port.open(QIODevice::ReadWrite)) {
      std::printf("failed: %s\n", qPrintable(port.errorString()));
      return 1;
    }
    mark = opening.opened(static_cast<int>(port.handle()));
  }
  std::printf("held\n");
  std::fflush(stdout);
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  const km52t::PortClosing closing(mark);
  port.close();
  return 0;
}
