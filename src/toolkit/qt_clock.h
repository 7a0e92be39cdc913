#pragma once
// The program's clock: precise single-shot Qt timers on the UI thread.

#include <QElapsedTimer>
#include <QObject>
#include <unordered_map>

#include "toolkit/clock.h"

class QTimer;

namespace km52t {

class QtClock : public Clock {
 public:
  QtClock();
  ~QtClock() override;
  QtClock(const QtClock&) = delete;
  QtClock& operator=(const QtClock&) = delete;

  std::int64_t nowUs() const override;
  TimeOfDay timeOfDay() const override;
  Handle callAfter(std::int64_t delayUs, std::function<void()> fn) override;
  void cancel(Handle h) override;

 private:
  QElapsedTimer elapsed_;
  QObject owner_;  // parent of the pending timers
  Handle next_ = 1;
  std::unordered_map<Handle, QTimer*> pending_;
};

}  // namespace km52t
