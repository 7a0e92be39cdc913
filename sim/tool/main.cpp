// km52t-sim: one simulated module on a pseudo-terminal. Prints the slave's
// path as its first line, then a line "calibration: 61 6C 69 00 0D" for
// every calibration frame it hears, and serves until SIGTERM or SIGINT.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/lib/module.h"
#include "sim/tool/options.h"
#include "sim/tool/pty_server.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
  gStop = 1;
}

// Replaces an earlier symlink at path; refuses to replace anything else.
bool MakeLink(const std::string& target, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "km52t-sim: %s exists and is not a symlink\n", path.c_str());
      return false;
    }
    ::unlink(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "km52t-sim: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Removes the link only while it still points at our terminal.
void RemoveLink(const std::string& target, const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n < 0) return;
  buf[n] = '\0';
  if (target == buf) ::unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "km52t-sim: %s\n%s", error.c_str(), sim::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(sim::Usage().c_str(), stdout);
    return 0;
  }

  // The signals stay blocked except while the server waits, so none is missed.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  sim::Module module(options->model, options->address, options->baud);
  module.live() = options->live;
  sim::PtyServer server(module);
  if (!server.open(error)) {
    std::fprintf(stderr, "km52t-sim: %s\n", error.c_str());
    return 1;
  }
  if (!options->link.empty() && !MakeLink(server.slavePath(), options->link)) return 1;
  std::printf("%s\n", server.slavePath().c_str());
  std::fflush(stdout);
  // Calibration frames get no answer; each one heard is a line of its own.
  server.onCalibrationFrame = [](const km52t::Bytes& frame) {
    std::printf("calibration:");
    for (std::uint8_t b : frame) std::printf(" %02X", b);
    std::printf("\n");
    std::fflush(stdout);
  };

  server.run(gStop, waitMask);

  if (!options->link.empty()) RemoveLink(server.slavePath(), options->link);
  return 0;
}
