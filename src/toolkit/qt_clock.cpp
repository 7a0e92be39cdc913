#include "toolkit/qt_clock.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <system_error>

namespace km52t {

namespace {

std::int64_t monotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The kernel may defer a wake-up of this thread by its timer slack (50 µs by
// default) to group it with others; the frame end wants it on time.
constexpr unsigned long kTimerSlackNs = 1000;

}  // namespace

QtClock::QtClock() : startNs_(monotonicNs()) {
  fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
  ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, &owner_);
  QObject::connect(notifier_, &QSocketNotifier::activated, &owner_, [this] {
    std::uint64_t expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) > 0) ++expiries_;
    runDue();
  });
  // Sleeping timers look again whenever the loop turns: state changes come
  // from events as well as from this clock's own calls.
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
    QObject::connect(loop, &QAbstractEventDispatcher::awake, &owner_, [this] { runWatches(); });
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &owner_,
                     [this] { runWatches(); });
  }
}

QtClock::~QtClock() {
  delete notifier_;
  ::close(fd_);
}

std::int64_t QtClock::nowUs() const {
  return (monotonicNs() - startNs_) / 1000;
}

TimeOfDay QtClock::timeOfDay() const {
  const QTime t = QTime::currentTime();
  return TimeOfDay{t.hour(), t.minute(), t.second()};
}

Clock::Handle QtClock::callAt(std::int64_t dueUs, std::int64_t bookedUs, std::function<void()> fn) {
  const Handle h = queue_.add(dueUs, bookedUs, std::move(fn));
  rearm();
  return h;
}

void QtClock::cancel(Handle h) {
  queue_.cancel(h);
  rearm();
}

void QtClock::runDue() {
  // A call may open a modal box whose loop runs later calls from in here.
  for (auto due = queue_.firstDue(); due && *due <= nowUs(); due = queue_.firstDue()) {
    queue_.runFirst([this] { runWatches(); });
  }
  armedFor_.reset();
  rearm();
}

void QtClock::rearm() {
  const std::optional<std::int64_t> first = queue_.firstDue();
  if (first == armedFor_) return;
  armedFor_ = first;
  armFor(first);
}

void QtClock::armFor(std::optional<std::int64_t> dueUs) {
  itimerspec spec{};
  if (dueUs) {
    // A due time already past still arms (an all-zero value would disarm).
    const std::int64_t ns = std::max<std::int64_t>(startNs_ + *dueUs * 1000, 1);
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

}  // namespace km52t
