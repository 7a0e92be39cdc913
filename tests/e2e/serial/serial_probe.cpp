// "serial_probe hold PATH": opens PATH with QSerialPort, prints "held" and
// keeps it until its standard input closes or it is killed.

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 || std::string(argv[1]) != "hold") {
    std::fprintf(stderr, "usage: serial_probe hold PATH\n");
    return 2;
  }
  QSerialPort port;
  port.setPortName(QString::fromStdString(argv[2]));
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
