/*
 * Makes the application object while a PlatformStartWatch stands over it, then runs the program on
 * Qt's timers and a serial port until the event loop ends. A signal that ended it is raised again
 * only after everything in the block is gone.
 */
#include "app/run_windows.h"

#include <QApplication>
#include <optional>

#include "app/ending_signals.h"
#include "app/platform_start.h"
#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "toolkit/qt_clock.h"

namespace km52t {

int RunWindows(StartPlan& plan, int& argc, char** argv,
               const std::function<void(Program&)>& started) {
  int status = 0;
  {
    // The watch lives in an optional so it can be let go right after the application object is
    // made, while the object itself lives on.
    std::optional<PlatformStartWatch> watch(
        std::in_place, DisplayNames::ofProcess(plan.displayOption), QtMessageSettings::ofProcess());
    QApplication app(argc, argv);
    // From here on, Qt's messages go to the handler that was there before.
    watch.reset();
    QApplication::setApplicationName(QStringLiteral("KM52T"));
    QApplication::setQuitOnLastWindowClosed(false);

    EndingSignals ending;
    QtClock clock;
    Program program(std::move(plan.settings), std::move(plan.ports), clock, nullptr,
                    std::make_unique<QSerialPortDevice>());
    ending.setEnd([&program] { program.registry().endProgram(); });
    program.start();
    if (started) started(program);
    status = QApplication::exec();
    // The end action refers to program, so it is cleared before program is destroyed at the close
    // of the block.
    ending.setEnd({});
  }
  // This lies outside the block, so the program and the application object are destroyed before
  // the signal ends the process.
  if (const int sig = EndingSignals::received()) EndingSignals::endBy(sig);
  return status;
}

}  // namespace km52t
