// Whether Qt can open its windows, decided before it tries: Qt itself prints
// several lines and aborts when its platform plugin cannot start.

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <set>

#include "app/display_check.h"

namespace km52t {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

// Only the displays and sockets named here answer.
DisplayProbes Answering(std::set<std::string> xDisplays, std::set<std::string> waylandSockets) {
  // Each probe answers by looking up its argument in the set, so a display or socket path not
  // listed counts as unreachable.
  return {[xDisplays](const std::string& d) { return xDisplays.count(d) > 0; },
          [waylandSockets](const std::string& p) { return waylandSockets.count(p) > 0; }};
}

TEST(DisplayCheck, APlatformThatCanStartLetsTheStartGoOn) {
  const struct {
    const char* what;
    DisplayEnvironment env;
  } cases[] = {
      {"an X display that answers", {.display = ":0"}},
      {"-display over DISPLAY", {.displayOption = ":0", .display = ":7"}},
      {"offscreen needs no display", {.qpaPlatform = "offscreen"}},
      {"nor does minimal", {.qpaPlatform = "minimal"}},
      {"-platform over QT_QPA_PLATFORM", {.platformOption = "offscreen", .qpaPlatform = "xcb"}},
      {"a compositor that answers",
       {.qpaPlatform = "wayland", .waylandDisplay = "wayland-1", .xdgRuntimeDir = "/run/user/7"}},
      {"wayland-0 when WAYLAND_DISPLAY is unset",
       {.qpaPlatform = "wayland-egl", .xdgRuntimeDir = "/run/user/1"}},
      {"a socket path in WAYLAND_DISPLAY", {.qpaPlatform = "wayland", .waylandDisplay = "/tmp/w"}},
      {"a connection handed over", {.qpaPlatform = "wayland", .waylandSocket = "5"}},
      {"xcb after a Wayland session without a compositor",
       {.display = ":0", .waylandDisplay = "wayland-9", .xdgRuntimeDir = "/run/user/7"}},
      {"the next plugin in QT_QPA_PLATFORM", {.qpaPlatform = "wayland;offscreen"}},
      {"a plugin option after a colon", {.platformOption = "xcb:nothing", .display = ":0"}},
  };
  // Example: for the case "wayland-0 when WAYLAND_DISPLAY is unset" with XDG_RUNTIME_DIR
  // /run/user/1, the expected socket is /run/user/1/wayland-0, which is listed here.
  const DisplayProbes probes =
      Answering({":0"}, {"/run/user/7/wayland-1", "/run/user/1/wayland-0", "/tmp/w"});
  // std::nullopt means no problem was found, so the start may go on.
  for (const auto& c : cases) EXPECT_EQ(DisplayProblem(c.env, probes), std::nullopt) << c.what;
}

TEST(DisplayCheck, WithoutADisplayOneLineNamesTheVariable) {
  const struct {
    DisplayEnvironment env;
    const char* says;
  } cases[] = {
      {{}, "DISPLAY is not set"},
      {{.display = ":5"}, "the X display :5 (DISPLAY) cannot be reached"},
      {{.displayOption = ":5", .display = ":0"}, "the X display :5 (-display) cannot be reached"},
      {{.platformOption = "xcb", .qpaPlatform = "offscreen"}, "DISPLAY is not set"},
      {{.qpaPlatform = "wayland", .waylandDisplay = "wayland-1", .xdgRuntimeDir = "/run/user/1"},
       "no Wayland compositor answers at /run/user/1/wayland-1 (WAYLAND_DISPLAY)"},
      {{.qpaPlatform = "wayland", .xdgRuntimeDir = "/run/user/1"},
       "WAYLAND_DISPLAY is not set and no Wayland compositor answers at /run/user/1/wayland-0"},
      {{.qpaPlatform = "wayland", .waylandDisplay = "wayland-1"}, "XDG_RUNTIME_DIR is not set"},
      // Qt tries Wayland in a Wayland session, then xcb; both are told.
      {{.waylandDisplay = "wayland-1", .xdgRuntimeDir = "/run/user/1"},
       "no Wayland compositor answers at /run/user/1/wayland-1 (WAYLAND_DISPLAY); DISPLAY is "
       "not set"},
      {{.xdgRuntimeDir = "/run/user/1", .xdgSessionType = "wayland"},
       "answers at /run/user/1/wayland-0; DISPLAY is not set"},
  };
  // Only :0 and /run/user/7/wayland-1 answer; every case uses some other display or /run/user/1,
  // so each must fail.
  const DisplayProbes probes = Answering({":0"}, {"/run/user/7/wayland-1"});
  for (const auto& c : cases) {
    const auto why = DisplayProblem(c.env, probes);
    EXPECT_THAT(why, Optional(HasSubstr(c.says))) << c.says;
    // Besides its own detail, each reason carries the common prefix.
    EXPECT_THAT(why, Optional(HasSubstr("cannot open a window: "))) << c.says;
  }
}

TEST(DisplayCheck, TheRealProbesConnect) {
  const DisplayProbes probes = RealDisplayProbes();
  QTemporaryDir dir;
  // The socket sits in a temporary directory, so it cannot meet a real compositor's socket.
  const std::string path = dir.filePath(QStringLiteral("wayland-1")).toStdString();
  // Nothing listens at the path yet, so the probe must fail.
  EXPECT_FALSE(probes.waylandAnswers(path));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The value-initialized struct keeps the last byte of sun_path zero, so an overlong path is cut
  // short rather than left unterminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  // With a listener bound, the same path now answers.
  EXPECT_TRUE(probes.waylandAnswers(path));
  ::close(fd);

  QProcess xvfb;
  // -displayfd 1 makes Xvfb choose a free display number and write it to standard output, where it
  // is read below; -nolisten tcp leaves only the local socket.
  xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(xvfb.waitForStarted(5000)) << "scripts/setup installs Xvfb";
  // Waits until a whole line has come, or gives up when a read times out.
  while (!xvfb.canReadLine() && xvfb.waitForReadyRead(10000)) {
  }
  const std::string number = xvfb.readLine().trimmed().toStdString();
  ASSERT_FALSE(number.empty());
  // DISPLAY takes the form ":N", so the number gets a colon in front.
  EXPECT_TRUE(probes.xServerAnswers(":" + number));
  xvfb.terminate();
  // The server must be gone before the last check, so that check shows the local socket no longer
  // answers.
  ASSERT_TRUE(xvfb.waitForFinished(5000));
  // "unix:" leaves out the TCP port that libxcb tries for ":N".
  EXPECT_FALSE(probes.xServerAnswers("unix:" + number));
}

}  // namespace
}  // namespace km52t
