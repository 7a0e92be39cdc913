#pragma once
// SIGTERM (a logout, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal closed)
// end the program as the user's own ending does, so that the port is let go
// with everything else; the process then ends by that same signal, as a
// shell expects.
//
// The first signal is only noted, and a byte wakes the event loop. Another
// one while the program closes (a closed terminal sends SIGHUP twice, a
// logout SIGTERM then SIGHUP, an impatient user Ctrl+C twice) lets the port
// go from the handler itself and ends the process by it at once. While a
// port opens or closes, the thread that opens it holds these signals off and
// another takes them: the first is then acted on once the open is done, and
// a second one lets the port go and ends the process as soon as the kernel
// lets it. A signal that was ignored when the program started (nohup) stays
// ignored. No other time are they held off: the browser that the About links
// start inherits the mask.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace km52t {

class EndingSignals : public QObject {
 public:
  // Needs the application object. One at a time.
  EndingSignals();
  // Leaves the handlers in place: a signal that comes later still lets the
  // port go, and the process still ends by it.
  ~EndingSignals() override;
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // What ends the program; called once, from the event loop.
  void setEnd(std::function<void()> end) { end_ = std::move(end); }

  // The first of the signals that came, or 0.
  static int received();
  // Ends the process by sig with its default action; returns only where the
  // signal does not end it.
  static void endBy(int sig);
  // The end of the wake-up socket that the handler writes to; -1 when there
  // is none. A test fills it to see the handler's write fail.
  static int wakeSocket();

 private:
  void woken();

  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> end_;
  bool ended_ = false;
};

}  // namespace km52t
