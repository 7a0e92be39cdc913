// Qt's messages while no platform plugin can start, as Qt 6.4 gives them,
// turned into km52t's one line.

#include <gmock/gmock.h>

#include <vector>

#include "app/platform_start.h"

namespace km52t {
namespace {

struct Message {
  QtMsgType type;
  const char* category;
  const char* text;
};

const char* const kFatal =
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\n"
    "Available platform plugins are: minimal, offscreen, xcb, wayland.\n";

Message NotFound(const char* text) {
  return {QtWarningMsg, "qt.qpa.plugin", text};
}
Message NotLoaded(const char* text) {
  return {QtInfoMsg, "qt.qpa.plugin", text};
}
const Message kNoXDisplay{QtWarningMsg, "qt.qpa.xcb", "could not connect to display "};
const Message kXDisplay77{QtWarningMsg, "qt.qpa.xcb", "could not connect to display :77"};
const Message kNoWlDisplay{QtCriticalMsg, nullptr,
                           "Failed to create wl_display (No such file or directory)"};
const Message kXcbNotLoaded =
    NotLoaded("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
const Message kWaylandNotLoaded = NotLoaded(
    "Could not load the Qt platform plugin \"wayland\" in \"/usr/lib/qt6/plugins/platforms\" "
    "even though it was found.");
const Message kWaylandNotFound =
    NotFound("Could not find the Qt platform plugin \"wayland\" in \"\"");

TEST(PlatformVerdict, NamesEachPlatformTriedAndWhyItCouldNotStart) {
  const std::string installed =
      "; the installed platform plugins are minimal, offscreen, xcb, wayland";
  const struct {
    const char* what;
    std::vector<Message> said;
    DisplayNames names;
    std::string line;
  } cases[] = {
      {"-platform bogus",
       {NotFound("Could not find the Qt platform plugin \"bogus\" in \"\"")},
       {},
       "the platform plugin \"bogus\" is not installed" + installed},
      {"no DISPLAY", {kNoXDisplay, kXcbNotLoaded}, {}, "DISPLAY is not set"},
      {"DISPLAY=:77",
       {kXDisplay77, kXcbNotLoaded},
       {},
       "the X display :77 (DISPLAY) cannot be reached"},
      {"-display :77",
       {kXDisplay77, kXcbNotLoaded},
       {.displayOption = ":77"},
       "the X display :77 (-display) cannot be reached"},
      {"a Wayland session without the Wayland plugin",
       {kWaylandNotFound, kNoXDisplay, kXcbNotLoaded},
       {.waylandDisplay = "wayland-0"},
       "the platform plugin \"wayland\" is not installed; DISPLAY is not set" + installed},
      {"no compositor at WAYLAND_DISPLAY",
       {kNoWlDisplay, kWaylandNotLoaded},
       {.waylandDisplay = "wayland-7"},
       "no Wayland compositor answers at wayland-7 (WAYLAND_DISPLAY)"},
      {"no compositor, WAYLAND_DISPLAY unset",
       {kNoWlDisplay, kWaylandNotLoaded, kNoXDisplay, kXcbNotLoaded},
       {},
       "no Wayland compositor answers (WAYLAND_DISPLAY is not set); DISPLAY is not set"},
      {"a plugin that fails for a reason Qt does not give",
       {kWaylandNotLoaded},
       {.waylandDisplay = "wayland-0"},
       "the platform plugin \"wayland\" cannot start"},
      {"-platform \";\"", {}, {}, "no platform plugin is named" + installed},
  };
  for (const auto& c : cases) {
    PlatformVerdict verdict;
    for (const Message& m : c.said)
      EXPECT_FALSE(verdict.take(m.type, m.category, QString::fromUtf8(m.text))) << c.what;
    EXPECT_TRUE(verdict.take(QtFatalMsg, "default", QString::fromUtf8(kFatal))) << c.what;
    EXPECT_EQ(verdict.line(c.names), "cannot open a window: " + c.line) << c.what;
  }
}

TEST(PlatformVerdict, OnlyTheFatalMessageOfThePlatformIsAVerdict) {
  PlatformVerdict verdict;
  EXPECT_FALSE(
      verdict.take(QtFatalMsg, "default",
                   QStringLiteral("QWidget: Must construct a QApplication before a QWidget")));
  EXPECT_FALSE(verdict.take(QtWarningMsg, "default", QString::fromUtf8(kFatal)));
  // Without the list of installed plugins the line names none.
  EXPECT_TRUE(verdict.take(QtFatalMsg, nullptr,
                           QStringLiteral("no Qt platform plugin could be initialized")));
  EXPECT_EQ(verdict.line({}), "cannot open a window: no platform plugin is named");
}

}  // namespace
}  // namespace km52t
