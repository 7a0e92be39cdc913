/*
 * Predicts, before the GUI application exists, whether Qt's platform plugin can connect. It builds
 * the list of plugins Qt will try and checks each one. xcb is checked by connecting to the X
 * server with libxcb, Wayland by connecting to the compositor's Unix socket. The probes are passed
 * in as functions, so other ones can stand in. The check stops at the first platform that can
 * start, or at any plugin it does not check; otherwise every reason is joined into one message.
 */
#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace km52t {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The result always holds at least one part: "" gives {""}, and "a;;b" gives {"a", "", "b"}.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == at)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The plugins Qt tries in turn: -platform, else QT_QPA_PLATFORM, else
// Wayland in a Wayland session and then xcb.
std::vector<std::string> platforms(const DisplayEnvironment& env) {
  // -platform wins over QT_QPA_PLATFORM. With neither set and WAYLAND_DISPLAY=wayland-1, the list
  // is "wayland;xcb".
  std::string list = env.platformOption.empty() ? env.qpaPlatform : env.platformOption;
  if (list.empty())
    list = !env.waylandDisplay.empty() || env.xdgSessionType == "wayland" ? "wayland;xcb" : "xcb";
  std::vector<std::string> names;
  for (const std::string& entry : split(list, ';'))
    if (!entry.empty()) names.push_back(split(entry, ':').front());
  return names;
}

// Why xcb cannot start, or nothing when it can.
std::optional<std::string> xcbProblem(const DisplayEnvironment& env, const DisplayProbes& probes) {
  const bool option = !env.displayOption.empty();
  // -display wins over DISPLAY, and the message names whichever was used.
  const std::string& name = option ? env.displayOption : env.display;
  if (name.empty()) return std::string("DISPLAY is not set");
  if (probes.xServerAnswers(name)) return std::nullopt;
  return "the X display " + name + " (" + (option ? "-display" : "DISPLAY") + ") cannot be reached";
}

// The socket libwayland connects to: WAYLAND_DISPLAY, else wayland-0, in
// XDG_RUNTIME_DIR unless it is a path.
std::optional<std::string> waylandProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes) {
  // A handed-over connection in WAYLAND_SOCKET is accepted without a probe.
  if (!env.waylandSocket.empty()) return std::nullopt;
  const std::string name = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
  std::string path = name;
  // name is never empty here, since an unset WAYLAND_DISPLAY becomes wayland-0.
  if (name.front() != '/') {
    if (env.xdgRuntimeDir.empty())
      return std::string(
          "XDG_RUNTIME_DIR is not set, so no Wayland compositor (WAYLAND_DISPLAY) "
          "can be found");
    // With XDG_RUNTIME_DIR=/run/user/1000 and no WAYLAND_DISPLAY, the path is
    // /run/user/1000/wayland-0.
    path = env.xdgRuntimeDir + "/" + name;
  }
  if (probes.waylandAnswers(path)) return std::nullopt;
  if (env.waylandDisplay.empty())
    return "WAYLAND_DISPLAY is not set and no Wayland compositor answers at " + path;
  return "no Wayland compositor answers at " + path + " (WAYLAND_DISPLAY)";
}

bool xServerAnswers(const std::string& display) {
  // xcb_connect returns a connection object even when it fails and only flags the error. So it is
  // tested, then disconnected either way.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool waylandAnswers(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL. A longer path counts as no answer.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A successful connect alone counts as an answer; nothing is sent before the socket is closed.
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

DisplayEnvironment DisplayEnvironment::ofProcess(std::string platformOption,
                                                 std::string displayOption) {
  DisplayEnvironment env;
  env.platformOption = std::move(platformOption);
  env.displayOption = std::move(displayOption);
  env.qpaPlatform = variable("QT_QPA_PLATFORM");
  env.display = variable("DISPLAY");
  env.waylandDisplay = variable("WAYLAND_DISPLAY");
  env.waylandSocket = variable("WAYLAND_SOCKET");
  env.xdgRuntimeDir = variable("XDG_RUNTIME_DIR");
  env.xdgSessionType = variable("XDG_SESSION_TYPE");
  return env;
}

DisplayProbes RealDisplayProbes() {
  return {xServerAnswers, waylandAnswers};
}

std::optional<std::string> DisplayProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes) {
  std::string why;
  for (const std::string& platform : platforms(env)) {
    std::optional<std::string> problem;
    // Variants such as "wayland-egl" also go to the Wayland check.
    if (platform == "xcb")
      problem = xcbProblem(env, probes);
    else if (platform.starts_with("wayland"))
      problem = waylandProblem(env, probes);
    else
      return std::nullopt;  // offscreen and minimal need no display; the rest is Qt's to judge
    if (!problem) return std::nullopt;
    why += (why.empty() ? "" : "; ") + *problem;
  }
  // why is empty only when the list named no platform, as with QT_QPA_PLATFORM=";". Qt is then
  // left to decide.
  if (why.empty()) return std::nullopt;
  return "cannot open a window: " + why;
}

}  // namespace km52t
