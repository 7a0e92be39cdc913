// What acquisition costs: CPU time and resident memory of the program while
// a measurement window polls km52t-sim at 19200 baud with its log shown,
// against the same program idle on the same window. Run by hand:
//   measure_acquisition_bench [--seconds S] [--model T6512K|T6534K] [--protocol 1|2|3]
// S seconds idle, then 2 x S seconds acquiring (60 by default). Goals: below
// 1 % of one core while acquiring; resident memory flat from the end of the
// first acquiring period to the end of the second, beyond what the log's own
// text takes.

#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "support/real_line_program.h"
#include "support/resident_memory.h"
#include "support/sim_process.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kGoalCpuPercent = 1.0;
// A log character costs its UTF-16 code unit and the text document's copy
// of it; anything past that, plus a page allocator's slack, is growth.
constexpr double kBytesPerLogChar = 8.0;
constexpr long kSlackKiB = 512;

struct Options {
  int seconds = 60;
  std::string model = "T6512K";
  int protocol = 3;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      o.seconds = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--model") == 0) {
      o.model = argv[i + 1];
    } else if (std::strcmp(argv[i], "--protocol") == 0) {
      o.protocol = std::atoi(argv[i + 1]);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.seconds > 0 && (o.model == "T6512K" || o.model == "T6534K") &&
         o.protocol >= 1 && o.protocol <= 3;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Period {
  double cpuPercent;
  long rssKiB;
  qsizetype logChars;
};

Period measure(int seconds, const km52t::MeasureForm& form) {
  const double cpu0 = cpuSeconds();
  const Steady::time_point t0 = Steady::now();
  run(seconds * 1000);
  const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
  return {100.0 * (cpuSeconds() - cpu0) / wall, km52t::test::ReadResident().all,
          form.Text2->length()};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: measure_acquisition_bench [--seconds S] [--model T6512K|T6534K] "
                 "[--protocol 1|2|3]\n");
    return 2;
  }
  const bool three = o.model == "T6534K";
  sim::e2e::SimProcess sim({"--model", o.model, "--address", "1", "--baud", "19200"});
  if (sim.path().empty()) {
    std::fprintf(stderr, "km52t-sim gave no line\n");
    return 1;
  }
  km52t::test::RealLineProgram real(sim.path());
  km52t::Program& program = real.program;
  km52t::Form1& setup = program.form1();
  real.ok(QStringLiteral("19200B"), QString::fromStdString(o.model));
  km52t::DetectionForm& detect =
      three ? static_cast<km52t::DetectionForm&>(program.form3()) : program.form2();
  if (three) {
    km52t::OptionButton* options[] = {detect.Option1, detect.Option2, detect.Option3};
    options[o.protocol - 1]->click();
  }
  // The module as a search leaves it in the found-address list.
  program.state().ModAddr[0] = 1;
  program.state().cModCount = 1;
  program.state().ModelText = three ? "6534" : "6512";
  detect.Menu4->setEnabled(true);
  detect.Menu4->trigger();
  km52t::MeasureForm& form =
      three ? static_cast<km52t::MeasureForm&>(program.form5()) : program.form4();
  if (!form.isVisible() || !setup.MSComm1.PortOpen()) {
    std::fprintf(stderr, "the measurement window did not open\n%s%s", real.boxes.c_str(),
                 real.diag.str().c_str());
    return 1;
  }
  run(2000);  // the window settles

  std::printf("acquisition cost, %s protocol %d at 19200 baud, log shown, %d s periods\n",
              o.model.c_str(), three ? o.protocol : 3, o.seconds);
  const Period idle = measure(o.seconds, form);
  form.Command1->click();
  const Period first = measure(o.seconds, form);
  const Period second = measure(o.seconds, form);
  form.Command1->click();
  const qsizetype answers = form.Text2->Text().count(QStringLiteral("RX: "));

  std::printf("%-22s %9s %10s %10s\n", "period", "CPU %", "RSS KiB", "log chars");
  std::printf("%-22s %9.3f %10ld %10lld\n", "idle", idle.cpuPercent, idle.rssKiB,
              static_cast<long long>(idle.logChars));
  std::printf("%-22s %9.3f %10ld %10lld\n", "acquiring, first", first.cpuPercent, first.rssKiB,
              static_cast<long long>(first.logChars));
  std::printf("%-22s %9.3f %10ld %10lld\n", "acquiring, second", second.cpuPercent, second.rssKiB,
              static_cast<long long>(second.logChars));
  const double cpu = (first.cpuPercent + second.cpuPercent) / 2;
  const long growth = second.rssKiB - first.rssKiB;
  const double allowed =
      static_cast<double>(second.logChars - first.logChars) * kBytesPerLogChar / 1024 + kSlackKiB;
  std::printf("answers logged: %lld\n", static_cast<long long>(answers));
  std::printf(
      "goal CPU below %.0f %% of one core while acquiring (%.3f %%, %.3f %% over idle): %s\n",
      kGoalCpuPercent, cpu, cpu - idle.cpuPercent, cpu < kGoalCpuPercent ? "met" : "NOT met");
  std::printf(
      "goal memory flat: %+ld KiB from the first period to the second, %.0f KiB allowed "
      "for the log: %s\n",
      growth, allowed, growth <= allowed ? "met" : "NOT met");
  if (!real.boxes.empty()) std::fprintf(stderr, "%s", real.boxes.c_str());
  return 0;
}
