#pragma once
// The program's clock on the UI thread. Deadlines have microsecond
// resolution: one timerfd on CLOCK_MONOTONIC, armed for the earliest booked
// call and watched by a QSocketNotifier, rather than Qt's whole-millisecond
// timers.

#include <QObject>
#include <cstdint>

#include "toolkit/call_queue.h"
#include "toolkit/clock.h"

class QSocketNotifier;

namespace km52t {

class QtClock : public Clock {
 public:
  // Needs the application object (its event loop) to exist.
  QtClock();
  ~QtClock() override;
  QtClock(const QtClock&) = delete;
  QtClock& operator=(const QtClock&) = delete;

  std::int64_t nowUs() const override;
  TimeOfDay timeOfDay() const override;
  Handle callAt(std::int64_t dueUs, std::int64_t bookedUs, std::function<void()> fn) override;
  void cancel(Handle h) override;
  // Real time has no ties worth ordering: a call due now has had its turn.
  bool wouldHaveRun(std::int64_t) const override { return true; }

  // How often the deadline has woken the program.
  std::uint64_t expiries() const { return expiries_; }

 protected:
  // Arms the deadline for the earliest call (monotonic µs since this clock's
  // start), or disarms it when nothing is booked.
  virtual void armFor(std::optional<std::int64_t> dueUs);
  // Runs every call that is due, then arms for the next.
  void runDue();

 private:
  void rearm();

  std::int64_t startNs_ = 0;
  int fd_ = -1;
  QObject owner_;  // context of the notifier and the event-loop hooks
  QSocketNotifier* notifier_ = nullptr;
  CallQueue queue_;
  std::optional<std::int64_t> armedFor_;
  std::uint64_t expiries_ = 0;
};

}  // namespace km52t
