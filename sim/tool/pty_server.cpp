#include "sim/tool/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/serial/free_pty.h"

namespace sim {

namespace {

int BaudOfSpeed(speed_t s) {
  switch (s) {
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
      return 0;  // some other rate: never the module's
  }
}

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

PtyServer::~PtyServer() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyServer::open(std::string& error) {
  // A terminal whose lock name another user holds is one the program cannot open.
  const km52t::FreePty pty = km52t::OpenFreePty(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (pty.master < 0) {
    error = pty.what + ": " + std::strerror(pty.error);
    return false;
  }
  master_ = pty.master;
  slavePath_ = pty.slavePath;
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave_ < 0) {
    error = Reason(slavePath_.c_str());
    return false;
  }
  // A fresh terminal echoes and edits lines; a serial line carries bytes as they are.
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) {
    error = Reason("tcgetattr");
    return false;
  }
  ::cfmakeraw(&t);
  if (::tcsetattr(slave_, TCSANOW, &t) != 0) {
    error = Reason("tcsetattr");
    return false;
  }
  countedUs_ = NowUs();
  return true;
}

int PtyServer::lineBaud() const {
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) return 0;
  return BaudOfSpeed(::cfgetospeed(&t));
}

void PtyServer::readRequests(std::int64_t nowUs) {
  std::uint8_t buf[512];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    // The rate is the one the program's port has now; the bytes of one read
    // are taken to have come back to back at it.
    const int baud = lineBaud();
    const std::int64_t charUs = CharUs(baud > 0 ? baud : module_.baud());
    module_.elapse(nowUs - countedUs_);
    countedUs_ = nowUs;
    for (ssize_t i = 0; i < n; ++i) {
      inFreeUs_ = std::max(nowUs, inFreeUs_ + charUs);
      const std::size_t heard = module_.calibrationFrames().size();
      if (std::optional<Reply> r = module_.hear(buf[i], baud, inFreeUs_)) schedule(*r, inFreeUs_);
      if (onCalibrationFrame && module_.calibrationFrames().size() > heard)
        onCalibrationFrame(module_.calibrationFrames().back());
    }
  }
}

void PtyServer::schedule(const Reply& r, std::int64_t afterUs) {
  const std::int64_t charUs = CharUs(r.baud);
  // A MODBUS RTU slave keeps 3.5 characters of silence before it answers.
  std::int64_t startUs = afterUs + charUs * 7 / 2;
  for (const ReplyPart& part : r.parts) {
    startUs = std::max(startUs + part.pauseUs, outFreeUs_);
    for (std::uint8_t b : part.bytes) {
      startUs += charUs;
      out_.push_back({startUs, b});
    }
    outFreeUs_ = startUs;
  }
}

void PtyServer::writeDue(std::int64_t nowUs) {
  while (!out_.empty() && out_.front().atUs <= nowUs) {
    // A byte nobody reads in time is lost, as on a line.
    (void)!::write(master_, &out_.front().byte, 1);
    out_.pop_front();
  }
}

void PtyServer::run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask) {
  while (stop == 0) {
    const std::int64_t now = NowUs();
    writeDue(now);
    timespec timeout{1, 0};
    if (!out_.empty()) {
      const std::int64_t wait = std::max<std::int64_t>(out_.front().atUs - now, 0);
      timeout = {static_cast<time_t>(wait / 1'000'000), static_cast<long>(wait % 1'000'000) * 1000};
    }
    pollfd p{master_, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, &timeout, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0) return;
    if (ready > 0 && (p.revents & POLLIN) != 0) readRequests(NowUs());
  }
}

}  // namespace sim
