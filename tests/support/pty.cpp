/*
 * Wraps a pseudo-terminal master opened non-blocking. write loops over partial writes and polls
 * for room, all against one deadline. read polls once, then takes what is there. slaveBaud reads
 * back the speed the slave's user set.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "link/serial/free_pty.h"

namespace km52t::test {

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Pty::Pty() {
  // The program under test could not open a terminal whose lock name another user holds.
  const FreePty pty = OpenFreePty(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // pty.error is reported as an errno value in the generic category, with pty.what as the message.
  if (pty.master < 0) throw std::system_error(pty.error, std::generic_category(), pty.what);
  master_ = pty.master;
  slavePath_ = pty.slavePath;
}

Pty::~Pty() {
  closeMaster();
}

void Pty::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool Pty::write(std::span<const std::uint8_t> bytes, int timeoutMs) {
  // One deadline covers the whole span, so many partial writes together still end within
  // timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // When n is 0, or the error is EAGAIN or EINTR, it waits for the master to take more rather
    // than spin.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{master_, POLLOUT, 0};
    const int left = remainingMs(deadline);
    // Past the deadline, left is 0 and the write fails without polling; a poll time-out or error
    // fails it too.
    if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
  }
  return true;
}

std::vector<std::uint8_t> Pty::read(std::size_t maxBytes, int timeoutMs) {
  std::vector<std::uint8_t> out;
  if (master_ < 0 || maxBytes == 0) return out;
  pollfd p{master_, POLLIN, 0};
  // POLLHUP or POLLERR without POLLIN also gives an empty result.
  if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return out;
  out.resize(maxBytes);
  // The master reads EIO while no one has the slave open.
  const ssize_t n = ::read(master_, out.data(), maxBytes);
  // A failed read, EIO among them, leaves out empty rather than sized to maxBytes.
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

int Pty::slaveBaud() const {
  // On Linux the master's termios calls reach the slave's settings.
  termios t{};
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return 0;
  // Only these eight speeds are told apart; any other gives 0.
  switch (cfgetospeed(&t)) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

}  // namespace km52t::test
