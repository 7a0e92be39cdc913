/*
 * Runs the simulator program at KM52T_SIM_PATH as a ChildProcess and talks to the serial device it
 * serves. The constructor takes the first line the simulator prints as its path. terminate sends
 * SIGTERM, then waits; wait turns the waitpid status into a shell-style code. SerialClient opens a
 * device path raw and non-blocking at one of the listed baud rates.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace sim::e2e {

namespace {

using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    default:
      // Any baud not listed above, 38400 among them, gets B38400.
      return B38400;
  }
}

std::vector<std::string> SimCommand(const std::vector<std::string>& args) {
  std::vector<std::string> all{KM52T_SIM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, int timeoutMs)
    : child_(SimCommand(args)), path_(child_.readLine(timeoutMs)) {}

std::string SimProcess::readLine(int timeoutMs) {
  return child_.readLine(timeoutMs);
}

int SimProcess::terminate(int timeoutMs) {
  if (child_.pid() < 0) return -1;
  ::kill(child_.pid(), SIGTERM);
  return wait(timeoutMs);
}

int SimProcess::wait(int timeoutMs) {
  const std::optional<int> status = child_.wait(timeoutMs);
  if (!status) return -1;
  // Gives the exit code as it is, or 128 plus the signal: ending by SIGTERM (15) gives 143. It
  // gives -1 when the child did not end in time.
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

SerialClient::SerialClient(const std::string& path, int baud) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A path that is not a terminal fails tcgetattr here, so it is closed and fd_ stays -1.
  if (fd_ >= 0 && !setBaud(baud)) {
    ::close(fd_);
    fd_ = -1;
  }
}

SerialClient::~SerialClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool SerialClient::setBaud(int baud) {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, SpeedOf(baud));
  ::cfsetospeed(&t, SpeedOf(baud));
  return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool SerialClient::write(const std::vector<std::uint8_t>& bytes) {
  // Makes one write on a non-blocking fd, so a partial write or EAGAIN counts as a failure.
  return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::uint8_t> SerialClient::read(std::size_t n, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::uint8_t> got;
  while (got.size() < n) {
    pollfd p{fd_, POLLIN, 0};
    // Each poll gets only what is left of the one deadline; with 0 left, it only checks what
    // already waits.
    if (::poll(&p, 1, LeftMs(deadline)) <= 0) break;
    std::uint8_t buf[256];
    // Each read takes up to 256 bytes whatever n is, so the result can hold more than n.
    const ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r > 0) got.insert(got.end(), buf, buf + r);
    if (r < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  return got;
}

}  // namespace sim::e2e
