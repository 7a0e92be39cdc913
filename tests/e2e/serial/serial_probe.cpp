// "serial_probe hold PATH": opens PATH with QSerialPort, prints "held" and
// keeps it until its standard input closes or it is killed.
// "serial_probe open PATH": opens PATH the way the program does and prints
// the outcome (None, NoSuchPort, PortInUse, Other); diagnostics go to
// standard error as in the program.

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>
#include <string>

#include "link/serial/qserialport_device.h"

#include <unistd.h>

namespace {

const char* name(km52t::OpenError e) {
  switch (e) {
    case km52t::OpenError::None:
      return "None";
    case km52t::OpenError::NoSuchPort:
      return "NoSuchPort";
    case km52t::OpenError::PortInUse:
      return "PortInUse";
    case km52t::OpenError::Other:
      return "Other";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: serial_probe hold|open PATH\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path = argv[2];
  if (mode == "hold") {
    QSerialPort port;
    port.setPortName(QString::fromStdString(path));
    if (!port.open(QIODevice::ReadWrite)) {
      std::printf("failed: %s\n", qPrintable(port.errorString()));
      return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
  }
  if (mode == "open") {
    km52t::QSerialPortDevice device;
    std::printf("%s\n", name(device.open(path, 9600)));
    return 0;
  }
  return 2;
}
