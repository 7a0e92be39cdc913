/*
 * Copies bytes between the masters of two ptys on a thread of its own, while holding each slave
 * open in raw mode. poll waits on both masters and an eventfd. The destructor writes to the
 * eventfd to wake the thread, joins it, then closes the held slaves and the eventfd.
 */
#include "support/pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace km52t::test {

namespace {

int holdRaw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // A fresh terminal echoes and translates CR; a serial line does neither.
  termios t{};
  // When termios cannot be read, the slave is still held open, only not raw.
  if (::tcgetattr(fd, &t) != 0) return fd;
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace

PtyRelay::PtyRelay(Pty& a, Pty& b) : a_(a), b_(b) {
  heldA_ = holdRaw(a_.slavePath());
  heldB_ = holdRaw(b_.slavePath());
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Any failure leaves working_ false and starts no thread; the destructor still closes the fds
  // that did open.
  if (heldA_ < 0 || heldB_ < 0 || stop_ < 0 || !a_.isOpen() || !b_.isOpen()) return;
  working_ = true;
  thread_ = std::thread([this] { run(); });
}

PtyRelay::~PtyRelay() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
  }
  for (int fd : {heldA_, heldB_, stop_})
    if (fd >= 0) ::close(fd);
}

void PtyRelay::run() {
  while (working_) {
    pollfd p[3] = {{a_.masterFd(), POLLIN, 0}, {b_.masterFd(), POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      working_ = false;
      return;
    }
    // The stop is checked before any copying, so bytes that arrived together with it are not
    // relayed.
    if (p[2].revents != 0) return;
    for (int i = 0; i < 2; ++i) {
      Pty& from = i == 0 ? a_ : b_;
      Pty& to = i == 0 ? b_ : a_;
      if ((p[i].revents & POLLIN) != 0) {
        // A timeout of 0 works here because poll already saw data: each turn takes what waits, at
        // most 512 bytes.
        const std::vector<std::uint8_t> bytes = from.read(512, 0);
        if (!bytes.empty() && !to.write(bytes)) working_ = false;
      } else if ((p[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        // With both slaves held a master never hangs up; this one is broken.
        working_ = false;
      }
    }
  }
}

}  // namespace km52t::test
