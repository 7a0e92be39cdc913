// Frame-end latency on a pseudo-terminal: how long after the frame-gap time
// the program really ends a frame (cRxReady rising), at each baud rate,
// through the port set-up window's OK, the program's QSerialPort line and
// its clock. The deadlines side by side in one run, frame by frame in turn:
// the program's timerfd with microsecond resolution (also with the thread's
// default timer slack, to show what the slack costs), and the
// whole-millisecond precise QTimer it used before.
// Lateness is split in three: until the program took the last bytes off the
// line ("line"), the frame timer's own lateness after that ("timer"), and the
// frame end's work (its RX line) before cRxReady rises ("end").
// A last row per rate, "bare fd", is what the machine itself allows: a bare
// timerfd wait for the gap with the program's slack, no Qt and no line,
// taken between the program's frames. When its p99 passes the goal, the
// program's cannot meet it on that run.
// Run by hand:
//   link_frame_end_bench [--frames N]     (N frames per rate, 200 by default)
// A plain table rather than Google Benchmark: what counts is the spread of
// single waits (median, 99th percentile), not the mean of a repeated loop.

#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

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

constexpr double kGoalP99Ms = 1.0;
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

// The deadline as the program kept it before: one precise QTimer, counting
// whole milliseconds, rounded up.
class MillisecondClock : public km52t::QtClock {
 public:
  MillisecondClock() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { runDue(); });
  }

 protected:
  void armFor(std::optional<std::int64_t> dueUs) override {
    if (!dueUs) {
      timer_.stop();
      return;
    }
    const std::int64_t delay = *dueUs - nowUs();
    timer_.start(static_cast<int>(delay > 0 ? (delay + 999) / 1000 : 0));
  }

 private:
  QTimer timer_;
};

struct Summary {
  double medianMs, p99Ms, maxMs;
};

// Nearest-rank 99th percentile; the median of an even count is the mean of
// the middle two.
Summary summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  const std::size_t rank = (99 * n + 99) / 100;  // ceil(0.99 n), at least 1
  return {median, v[rank - 1], v.back()};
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

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

km52t::PortMap com1(const std::string& path) {
  km52t::PortMap ports;
  ports.set(1, path);
  return ports;
}

// One program with its own clock, on a line of its own.
struct Variant {
  Variant(const char* name, std::unique_ptr<km52t::QtClock> c, unsigned long slack)
      : name(name),
        slackNs(slack),
        clock(std::move(c)),
        dialogs([this](const std::string& why) { boxes += why + '\n'; }),
        program(km52t::Settings(), com1(pty.slavePath()), *clock, &dialogs,
                std::make_unique<km52t::QSerialPortDevice>(diag)) {
    program.registry().setFollowWindowSystem(false);
    km52t::Form1& form = program.form1();
    km52t::test::AfterFrameEnd(form, [this] {
      if (program.state().cRxReady == 1) rose = Steady::now();
      if (waiting) waiting->quit();
    });
    // The frame timer's tick, before the frame end logs its RX line.
    form.Timer1.onTick = [frameEnd = form.Timer1.onTick, this] {
      ticked = Steady::now();
      frameEnd();
    };
    // The last receive event before the frame end restarted the frame timer.
    QObject::connect(&form.MSComm1, &km52t::MSComm::OnComm, &form,
                     [this] { taken = Steady::now(); });
    program.start();
  }

  const char* name;
  unsigned long slackNs;
  km52t::test::Pty pty;
  std::unique_ptr<km52t::QtClock> clock;
  std::string boxes;
  std::ostringstream diag;
  km52t::ScriptedDialogs dialogs;
  km52t::Program program;
  std::optional<Steady::time_point> rose, taken, ticked;
  QEventLoop* waiting = nullptr;
  std::vector<double> late, line, timer, handling;
};

bool open(Variant& v, const Rate& r) {
  km52t::Form1& form = v.program.form1();
  if (!form.isVisible()) v.program.registry().showForm(form);
  form.Combo1->setText(QStringLiteral("COM1"));
  form.Combo2->setText(QString::fromLatin1(r.text));
  form.Combo3->setText(QStringLiteral("T6512K"));
  form.Command2->click();
  if (form.MSComm1.PortOpen() && v.pty.slaveBaud() == r.baud) return true;
  std::fprintf(stderr, "%s, %s: the port did not open at %d baud\n%s%s", v.name, r.text, r.baud,
               v.boxes.c_str(), v.diag.str().c_str());
  return false;
}

void close(Variant& v) {
  v.program.form1().MSComm1.setPortOpen(false);
  v.program.state().cPortOpen = 0;
}

bool oneFrame(Variant& v, const Rate& r) {
  ::prctl(PR_SET_TIMERSLACK, v.slackNs, 0, 0, 0);
  // A module answers a request, not the frame end: let the program finish
  // what the last frame started (its log line, the repaint).
  {
    QEventLoop idle;
    QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
    idle.exec();
  }
  v.rose.reset();
  v.taken.reset();
  v.ticked.reset();
  v.program.state().cRxReady = 0;
  QEventLoop loop;
  v.waiting = &loop;
  QTimer::singleShot(r.gapMs + 2000, &loop, &QEventLoop::quit);
  if (!v.pty.write(kAnswer)) {
    std::fprintf(stderr, "%s: the master could not write\n", r.text);
    return false;
  }
  const Steady::time_point written = Steady::now();
  loop.exec();
  v.waiting = nullptr;
  if (!v.rose || !v.taken || !v.ticked) {
    std::fprintf(stderr, "%s, %s: a frame never ended\n%s", v.name, r.text, v.diag.str().c_str());
    return false;
  }
  v.late.push_back(ms(*v.rose - written) - r.gapMs);
  v.line.push_back(ms(*v.taken - written));
  v.timer.push_back(ms(*v.ticked - *v.taken) - r.gapMs);
  v.handling.push_back(ms(*v.rose - *v.ticked));
  return true;
}

// The kernel's own lateness for one wait of the gap on a timerfd.
std::optional<double> bareWait(int fd, unsigned long slackNs, int gapMs) {
  ::prctl(PR_SET_TIMERSLACK, slackNs, 0, 0, 0);
  ::usleep(kIdleMs * 1000);
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t dueNs =
      std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec + std::int64_t{gapMs} * 1'000'000;
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(dueNs / 1'000'000'000);
  spec.it_value.tv_nsec = static_cast<long>(dueNs % 1'000'000'000);
  if (::timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) return std::nullopt;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, gapMs + 2000) != 1) return std::nullopt;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t expirations = 0;
  if (::read(fd, &expirations, sizeof expirations) != sizeof expirations) return std::nullopt;
  const std::int64_t wokeNs = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  return static_cast<double>(wokeNs - dueNs) / 1e6;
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

  const auto defaultSlack = static_cast<unsigned long>(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  auto fine = std::make_unique<km52t::QtClock>();
  const auto fineSlack = static_cast<unsigned long>(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  Variant variants[] = {
      {"timerfd", std::move(fine), fineSlack},
      {"fd+slack", std::make_unique<km52t::QtClock>(), defaultSlack},
      {"QTimer", std::make_unique<MillisecondClock>(), defaultSlack},
  };

  std::printf(
      "frame-end lateness after the gap, %d frames of %zu bytes per rate and deadline\n"
      "timerfd: the program's microsecond deadline, timer slack %lu ns; fd+slack: the same with\n"
      "the default slack (%lu ns); QTimer: the whole-millisecond precise QTimer used before\n",
      *frames, kAnswer.size(), fineSlack, defaultSlack);
  std::printf("%6s %6s %-8s | %8s %8s %8s | %8s %8s | %9s %9s | %8s %8s | %s\n", "baud", "gap ms",
              "deadline", "p50 ms", "p99 ms", "max ms", "line p50", "line p99", "timer p50",
              "timer p99", "end p50", "end p99", "p99 <= 1 ms");
  const int bareFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (bareFd < 0) {
    std::perror("timerfd_create");
    return 1;
  }
  bool allMet = true;
  for (const Rate& r : kRates) {
    std::vector<double> bare;
    for (Variant& v : variants) {
      v.late.clear();
      v.line.clear();
      v.timer.clear();
      v.handling.clear();
    }
    for (Variant& v : variants)
      if (!open(v, r)) return 1;
    // Frame by frame in turn, so that both see the same machine.
    for (int i = 0; i < *frames; ++i) {
      for (Variant& v : variants)
        if (!oneFrame(v, r)) return 1;
      const std::optional<double> late = bareWait(bareFd, fineSlack, r.gapMs);
      if (!late) {
        std::perror("bare timerfd wait");
        return 1;
      }
      bare.push_back(*late);
    }
    for (Variant& v : variants) close(v);
    for (Variant& v : variants) {
      const Summary s = summarise(v.late), l = summarise(v.line), t = summarise(v.timer),
                    h = summarise(v.handling);
      const bool met = s.p99Ms <= kGoalP99Ms;
      if (&v == &variants[0]) allMet = allMet && met;
      std::printf(
          "%6d %6d %-8s | %8.3f %8.3f %8.3f | %8.3f %8.3f | %9.3f %9.3f | %8.3f %8.3f | %s\n",
          r.baud, r.gapMs, v.name, s.medianMs, s.p99Ms, s.maxMs, l.medianMs, l.p99Ms, t.medianMs,
          t.p99Ms, h.medianMs, h.p99Ms, met ? "yes" : "no");
    }
    const Summary b = summarise(bare);
    std::printf("%6d %6d %-8s | %8.3f %8.3f %8.3f | %8s %8s | %9.3f %9.3f | %8s %8s | %s\n", r.baud,
                r.gapMs, "bare fd", b.medianMs, b.p99Ms, b.maxMs, "-", "-", b.medianMs, b.p99Ms,
                "-", "-", b.p99Ms <= kGoalP99Ms ? "yes" : "no");
    std::fflush(stdout);
  }
  std::printf(
      "line: from the last byte written until the program took the bytes; timer: the frame\n"
      "timer's lateness after that; end: the frame end itself (its RX line) until cRxReady.\n"
      "bare fd: the machine's own timerfd lateness for the same gap and slack, no program.\n"
      "goal (timerfd p99 within %.0f ms at every rate): %s\n",
      kGoalP99Ms, allMet ? "met" : "NOT met");
  ::close(bareFd);
  for (const Variant& v : variants)
    if (!v.boxes.empty()) std::fprintf(stderr, "%s: %s", v.name, v.boxes.c_str());
  return 0;
}
