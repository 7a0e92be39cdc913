#pragma once
// Whether Qt can open its windows, decided before the application object is
// made: when its platform plugin cannot start, Qt prints several lines and
// aborts, where a start that cannot go on should say why in one line.

#include <functional>
#include <optional>
#include <string>

namespace km52t {

// What Qt's choice of platform and its connection depend on; empty stands
// for unset. Each member has an initializer so that a case names only what
// it sets.
struct DisplayEnvironment {
  std::string platformOption{};  // -platform
  std::string displayOption{};   // -display
  std::string qpaPlatform{};     // QT_QPA_PLATFORM
  std::string display{};         // DISPLAY
  std::string waylandDisplay{};  // WAYLAND_DISPLAY
  std::string waylandSocket{};   // WAYLAND_SOCKET: a connection the compositor handed over
  std::string xdgRuntimeDir{};   // XDG_RUNTIME_DIR
  std::string xdgSessionType{};  // XDG_SESSION_TYPE

  // The process's environment with the two options from the command line.
  static DisplayEnvironment ofProcess(std::string platformOption, std::string displayOption);
};

struct DisplayProbes {
  std::function<bool(const std::string& display)> xServerAnswers;
  std::function<bool(const std::string& socketPath)> waylandAnswers;
};

// Connects to an X server (libxcb, as Qt's xcb plugin does) or to a Wayland
// compositor's socket, and lets go at once.
DisplayProbes RealDisplayProbes();

// Nothing when one of the platforms Qt will try can start (a platform that
// needs no display always can); else one line that says why none can and
// names the variable to set.
std::optional<std::string> DisplayProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes);

}  // namespace km52t
