#include "app/ending_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace km52t {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kCount = std::size(kSignals);

// A signal handler reaches only what is process-wide.
volatile std::sig_atomic_t receivedSignal = 0;
volatile std::sig_atomic_t handled[kCount] = {};
int wakeWrite = -1;
int wakeRead = -1;

void ToDefault() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (std::size_t i = 0; i < kCount; ++i)
    if (handled[i] != 0) ::sigaction(kSignals[i], &dfl, nullptr);
}

void OnSignal(int sig) {
  const int saved = errno;
  ToDefault();
  if (receivedSignal == 0) receivedSignal = sig;
  const char byte = 1;
  if (wakeWrite >= 0) (void)!::write(wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

EndingSignals::EndingSignals() {
  if (wakeRead < 0) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, &EndingSignals::woken);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  for (std::size_t i = 0; i < kCount; ++i) {
    struct sigaction old {};
    if (::sigaction(kSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    handled[i] = 1;
    ::sigaction(kSignals[i], &sa, nullptr);
  }
}

EndingSignals::~EndingSignals() = default;

int EndingSignals::received() {
  return receivedSignal;
}

void EndingSignals::woken() {
  char buf[16];
  while (::read(wakeRead, buf, sizeof buf) > 0) {
  }
  if (receivedSignal == 0 || ended_) return;
  ended_ = true;
  if (end_) end_();
}

void EndingSignals::endBy(int sig) {
  ToDefault();
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace km52t
