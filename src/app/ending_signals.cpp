#include "app/ending_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ending/let_go.h"
#include "ending/signals.h"

namespace km52t {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler notes the signal");

// A signal handler reaches only what is process-wide. The wake-up socket is
// made before any handler is installed, and stays.
std::atomic<int> receivedSignal{0};
unsigned caught = 0;  // bit i: kEndingSignals[i]
int wakeWrite = -1;
int wakeRead = -1;

void OnSignal(int sig) {
  const int saved = errno;
  int none = 0;
  const bool first = receivedSignal.compare_exchange_strong(none, sig);
  if (first && wakeWrite >= 0) {
    const char byte = 1;
    // A full socket wakes the loop as well.
    (void)!::write(wakeWrite, &byte, 1);
  } else {
    // The program is closing already, or cannot be woken: nothing else will
    // let the port go before this signal ends the process.
    LetAllGoAndEndBy(sig);
  }
  errno = saved;
}

}  // namespace

EndingSignals::EndingSignals() {
  if (wakeRead < 0) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    } else {
      std::fprintf(stderr,
                   "km52t: no wake-up socket (%s): SIGTERM, SIGINT and SIGHUP will end km52t at "
                   "once, letting its port go but saving nothing\n",
                   std::strerror(errno));
    }
  }
  if (wakeRead >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, &EndingSignals::woken);
  }

  caught = CatchEndingSignals(OnSignal);
}

EndingSignals::~EndingSignals() = default;

int EndingSignals::received() {
  return receivedSignal.load();
}

int EndingSignals::wakeSocket() {
  return wakeWrite;
}

void EndingSignals::woken() {
  char buf[256];
  while (::read(wakeRead, buf, sizeof buf) > 0) {
  }
  if (received() == 0 || ended_) return;
  ended_ = true;
  if (end_) end_();
}

void EndingSignals::endBy(int sig) {
  // The others too: nothing is left to let go.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if ((caught & 1u << i) != 0) ::sigaction(kEndingSignals[i], &dfl, nullptr);
  EndBySignal(sig);
}

}  // namespace km52t
