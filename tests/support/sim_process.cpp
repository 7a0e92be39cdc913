#include "support/sim_process.h"

#include "support/child_io.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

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
      return B38400;
  }
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, int timeoutMs) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<std::string> all{KM52T_SIM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = ::posix_spawn(&pid_, KM52T_SIM_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  if (rc != 0) {
    pid_ = -1;
    return;
  }
  path_ = readLine(timeoutMs);
}

std::string SimProcess::readLine(int timeoutMs) {
  return km52t::test::ReadLine(out_, pending_, timeoutMs);
}

int SimProcess::terminate(int timeoutMs) {
  if (pid_ < 0) return -1;
  ::kill(pid_, SIGTERM);
  return wait(timeoutMs);
}

int SimProcess::wait(int timeoutMs) {
  if (pid_ < 0) return -1;
  const std::optional<int> status = km52t::test::ReapChild(pid_, timeoutMs);
  if (!status) return -1;
  pid_ = -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

SimProcess::~SimProcess() {
  if (pid_ >= 0 && terminate() < 0 && pid_ >= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

SerialClient::SerialClient(const std::string& path, int baud) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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
  return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::uint8_t> SerialClient::read(std::size_t n, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::uint8_t> got;
  while (got.size() < n) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, LeftMs(deadline)) <= 0) break;
    std::uint8_t buf[256];
    const ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r > 0) got.insert(got.end(), buf, buf + r);
    if (r < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  return got;
}

}  // namespace sim::e2e
