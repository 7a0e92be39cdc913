// How often the program wakes, and what it costs, while nothing happens: the
// port open on a pseudo-terminal, every window made and each main window
// shown once, no search, query or frame under way. Two phases in one run:
// the timers as built (sleeping while their tick can do nothing) and the
// same timers ticking all along, as they did before. Run by hand:
//   app_idle_bench [--seconds N] [--blink]
// N seconds per phase (60 by default). The text cursor's blink is off unless
// --blink: it is Qt's, not the program's, and wakes the loop twice a second.
// First, resident memory: the bare application; the program, which makes
// every window at its start, with the detection window shown (the goal: at
// most 50 MiB); then after every window was shown once, as a user goes
// through them. QT_QPA_PLATFORM picks the display (offscreen unless set).

#include <sys/resource.h>
#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/pty.h"
#include "support/real_line_program.h"
#include "support/resident_memory.h"

namespace {

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long voluntarySwitches() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

using km52t::test::Resident;

void run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void printResident(const char* when, const Resident& r) {
  std::printf("%-38s %8.1f %8.1f %8.1f %8.1f\n", when, r.all / 1024.0, r.anon / 1024.0,
              r.file / 1024.0, r.shmem / 1024.0);
}

constexpr double kGoalResidentMiB = 50;

// Qt's own timer events, to tell them from the program's clock.
class TimerEvents : public QObject {
 public:
  long count = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Timer) ++count;
    return QObject::eventFilter(o, e);
  }
};

struct Phase {
  long sleeps = 0;  // times the event loop went to wait, so woke again
  std::uint64_t expiries = 0;
  long qtTimers = 0;
  long switches = 0;
  double cpu = 0;
};

Phase measure(km52t::QtClock& clock, int seconds) {
  Phase p;
  TimerEvents timers;
  QCoreApplication::instance()->installEventFilter(&timers);
  QEventLoop loop;
  const auto counter =
      QObject::connect(QAbstractEventDispatcher::instance(),
                       &QAbstractEventDispatcher::aboutToBlock, &loop, [&p] { ++p.sleeps; });
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  const std::uint64_t expiries = clock.expiries();
  const long switches = voluntarySwitches();
  const double cpu = cpuSeconds();
  loop.exec();
  p.cpu = cpuSeconds() - cpu;
  p.switches = voluntarySwitches() - switches;
  p.expiries = clock.expiries() - expiries;
  QObject::disconnect(counter);
  QCoreApplication::instance()->removeEventFilter(&timers);
  // The phase's own end is one wake-up and one Qt timer.
  p.sleeps = std::max(0L, p.sleeps - 1);
  p.qtTimers = std::max(0L, timers.count - 1);
  return p;
}

void print(const char* name, const Phase& p, int seconds) {
  const double perMinute = 60.0 / seconds;
  std::printf("%-28s %10.1f %10.1f %10.1f %10.1f %10.3f %9.4f %%\n", name, p.sleeps * perMinute,
              static_cast<double>(p.expiries) * perMinute, p.qtTimers * perMinute,
              p.switches * perMinute, 1000 * p.cpu * perMinute, 100 * p.cpu / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int seconds = 60;
  bool blink = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--blink") == 0) {
      blink = true;
    } else {
      seconds = 0;
      break;
    }
  }
  if (seconds < 1) {
    std::fprintf(stderr, "usage: app_idle_bench [--seconds N] [--blink]\n");
    return 2;
  }
  if (!blink) QApplication::setCursorFlashTime(0);

  std::printf("resident memory, MiB, on the %s display\n",
              QGuiApplication::platformName().toLocal8Bit().constData());
  std::printf("%-38s %8s %8s %8s %8s\n", "", "in all", "anon", "file", "shmem");
  printResident("bare application", km52t::test::ReadResident());
  km52t::test::Pty pty;
  km52t::test::RealLineProgram real(pty.slavePath());
  km52t::Program& program = real.program;
  km52t::QtClock& clock = real.clock;
  if (!real.ok(QStringLiteral("9600B"), QStringLiteral("T6512K"))) {
    std::fprintf(stderr, "the port did not open\n%s%s", real.boxes.c_str(),
                 real.diag.str().c_str());
    return 1;
  }
  run(1000);
  const Resident made = km52t::test::ReadResident();
  printResident("every window made, detection shown", made);
  // Each window shown once, as a user goes through them: the one before is
  // hidden, and the single-phase detection window is up at the end.
  km52t::FormRegistry& windows = program.registry();
  km52t::Form* before = &program.form2();
  for (km52t::Form* f :
       std::initializer_list<km52t::Form*>{&program.form3(), &program.form5(), &program.form8(),
                                           &program.form4(), &program.form7(), &program.form2()}) {
    windows.showForm(*f);
    windows.hideForm(*before);
    before = f;
    run(300);
  }
  program.about().show();
  run(300);
  if (QWidget* about = program.about().window()) about->hide();
  program.calibration().showLogin();
  run(300);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != &program.form2()) w->hide();
  run(1000);
  printResident("after every window was shown once", km52t::test::ReadResident());
  std::printf("goal (every window made): at most %.0f MiB: %s\n\n", kGoalResidentMiB,
              made.all / 1024.0 <= kGoalResidentMiB ? "met" : "NOT met");

  std::printf("idle, every window made, port open; %d s per phase, cursor blink %s\n", seconds,
              blink ? "on" : "off");
  std::printf("%-28s %10s %10s %10s %10s %10s %11s\n", "per minute", "wake-ups", "clock",
              "Qt timers", "switches", "CPU ms", "of a core");
  const Phase sleeping = measure(clock, seconds);
  print("timers sleeping (as built)", sleeping, seconds);
  km52t::DetectionForm* detection[] = {&program.form2(), &program.form3()};
  for (km52t::DetectionForm* f : detection) {
    f->Timer1.setIdleWhile(nullptr);
    f->Timer2.setIdleWhile(nullptr);
  }
  print("timers ticking (as before)", measure(clock, seconds), seconds);
  std::printf(
      "wake-ups: returns of the event loop from waiting; clock: those the program's own\n"
      "timers caused; switches: voluntary context switches of the whole process.\n"
      "goal (as built): no clock wake-up, under 0.05 %% of a core: %s\n",
      sleeping.expiries == 0 && 100 * sleeping.cpu / seconds < 0.05 ? "met" : "NOT met");
  if (!real.boxes.empty()) std::fprintf(stderr, "%s", real.boxes.c_str());
  return 0;
}
