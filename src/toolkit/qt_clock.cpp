#include "toolkit/qt_clock.h"

#include <QTime>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace km52t {

QtClock::QtClock() {
  elapsed_.start();
}

QtClock::~QtClock() = default;  // owner_ takes the pending timers with it

std::int64_t QtClock::nowUs() const {
  return elapsed_.nsecsElapsed() / 1000;
}

TimeOfDay QtClock::timeOfDay() const {
  const QTime t = QTime::currentTime();
  return TimeOfDay{t.hour(), t.minute(), t.second()};
}

Clock::Handle QtClock::callAfter(std::int64_t delayUs, std::function<void()> fn) {
  const Handle h = next_++;
  auto* timer = new QTimer(&owner_);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  // Qt counts whole milliseconds; rounding up never fires early.
  const std::int64_t ms = delayUs > 0 ? (delayUs + 999) / 1000 : 0;
  timer->setInterval(static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max())));
  QObject::connect(timer, &QTimer::timeout, &owner_, [this, h, timer, fn = std::move(fn)] {
    pending_.erase(h);
    timer->deleteLater();
    fn();
  });
  pending_.emplace(h, timer);
  timer->start();
  return h;
}

void QtClock::cancel(Handle h) {
  auto it = pending_.find(h);
  if (it == pending_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  pending_.erase(it);
}

}  // namespace km52t
