// Frame-end latency on a pseudo-terminal: how long after the frame-gap time
// the program really ends a frame (cRxReady rising), at each baud rate,
// through the port set-up window's OK, the program's QSerialPort line and Qt
// timers. Run by hand:
//   link_frame_end_bench [--frames N]     (N frames per rate, 200 by default)
// A plain table rather than Google Benchmark: what counts is the spread of
// single waits (median, 99th percentile), not the mean of a repeated loop.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "support/frame_end_hook.h"
#include "support/pty.h"
#include "toolkit/qt_clock.h"
#include "toolkit/scripted_dialogs.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kGoalP99Ms = 2.0;
constexpr int kIdleMs = 10;  // before each frame
const km52t::Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};

struct Rate {
  const char* text;
  int baud;
  int gapMs;
};
constexpr Rate kRates[] = {
    {"1200B", 1200, 400}, {"2400B", 2400, 200},  {"4800B", 4800, 100},
    {"9600B", 9600, 50},  {"19200B", 19200, 25},
};

struct Summary {
  double minMs, medianMs, p99Ms, maxMs;
};

// Nearest-rank 99th percentile; the median of an even count is the mean of
// the middle two.
Summary summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  const std::size_t rank = (99 * n + 99) / 100;  // ceil(0.99 n), at least 1
  return {v.front(), median, v[rank - 1], v.back()};
}

std::optional<int> framesOption(int argc, char** argv) {
  int frames = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 100000) return std::nullopt;
      frames = static_cast<int>(n);
    } else {
      return std::nullopt;
    }
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::optional<int> frames = framesOption(argc, argv);
  if (!frames) {
    std::fprintf(stderr, "usage: link_frame_end_bench [--frames N]\n");
    return 2;
  }

  km52t::test::Pty pty;
  km52t::PortMap ports;
  ports.set(1, pty.slavePath());
  km52t::QtClock clock;
  std::string boxes;
  km52t::ScriptedDialogs dialogs([&](const std::string& why) { boxes += why + '\n'; });
  std::ostringstream diag;
  km52t::Program program(km52t::Settings(), ports, clock, &dialogs,
                         std::make_unique<km52t::QSerialPortDevice>(diag));
  program.registry().setFollowWindowSystem(false);
  km52t::Form1& form = program.form1();

  // The moment the frame end has raised cRxReady, taken inside its own tick,
  // and the moment the program took the frame's bytes off the line.
  std::optional<Steady::time_point> rose, taken;
  QEventLoop* waiting = nullptr;
  km52t::test::AfterFrameEnd(form, [&] {
    if (program.state().cRxReady == 1) rose = Steady::now();
    if (waiting) waiting->quit();
  });
  QObject::connect(&form.MSComm1, &km52t::MSComm::OnComm, &form, [&] {
    if (!taken) taken = Steady::now();
  });
  program.start();

  std::printf("frame-end latency after the gap, %d frames of %zu bytes per rate\n", *frames,
              kAnswer.size());
  std::printf("%7s %7s %9s %9s %9s %9s | %9s %9s | %s\n", "baud", "gap ms", "min ms", "median ms",
              "p99 ms", "max ms", "line ms", "timer ms", "p99 within 2 ms");
  bool allMet = true;
  for (const Rate& r : kRates) {
    if (!form.isVisible()) program.registry().showForm(form);
    form.Combo1->setText(QStringLiteral("COM1"));
    form.Combo2->setText(QString::fromLatin1(r.text));
    form.Combo3->setText(QStringLiteral("T6512K"));
    form.Command2->click();
    if (!form.MSComm1.PortOpen() || pty.slaveBaud() != r.baud) {
      std::fprintf(stderr, "%s: the port did not open at %d baud\n%s%s", r.text, r.baud,
                   boxes.c_str(), diag.str().c_str());
      return 1;
    }

    std::vector<double> late, line, timer;
    late.reserve(static_cast<std::size_t>(*frames));
    for (int i = 0; i < *frames; ++i) {
      // A module answers a request, not the frame end: let the program
      // finish what the last frame started (its log line, the repaint).
      {
        QEventLoop idle;
        QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
        idle.exec();
      }
      rose.reset();
      taken.reset();
      program.state().cRxReady = 0;
      QEventLoop loop;
      waiting = &loop;
      QTimer::singleShot(r.gapMs + 2000, &loop, &QEventLoop::quit);
      if (!pty.write(kAnswer)) {
        std::fprintf(stderr, "%s: the master could not write\n", r.text);
        return 1;
      }
      const Steady::time_point written = Steady::now();
      loop.exec();
      waiting = nullptr;
      if (!rose || !taken) {
        std::fprintf(stderr, "%s: frame %d never ended\n%s", r.text, i + 1, diag.str().c_str());
        return 1;
      }
      const auto ms = [](Steady::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
      };
      late.push_back(ms(*rose - written) - r.gapMs);
      line.push_back(ms(*taken - written));
      timer.push_back(ms(*rose - *taken) - r.gapMs);
    }

    const Summary s = summarise(late);
    const bool met = s.p99Ms <= kGoalP99Ms;
    allMet = allMet && met;
    std::printf("%7d %7d %9.3f %9.3f %9.3f %9.3f | %9.3f %9.3f | %s\n", r.baud, r.gapMs, s.minMs,
                s.medianMs, s.p99Ms, s.maxMs, summarise(line).medianMs, summarise(timer).medianMs,
                met ? "yes" : "NO");
    std::fflush(stdout);
  }
  std::printf(
      "line ms: median time until the program took the bytes; timer ms: median lateness\n"
      "of the frame timer after that. goal (p99 within %.0f ms at every rate): %s\n",
      kGoalP99Ms, allMet ? "met" : "NOT met");
  if (!boxes.empty()) std::fprintf(stderr, "%s", boxes.c_str());
  return 0;
}
