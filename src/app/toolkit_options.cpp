/*
 * Keeps one fixed table of the 22 options Qt takes from the command line. It looks options up by
 * exact name and writes them as aligned help text.
 */
#include "app/toolkit_options.h"

#include <algorithm>
#include <array>

namespace km52t {
namespace {

// joined is set only for qmljsdebugger, style and stylesheet; each entry without a value name
// takes no argument.
constexpr std::array<ToolkitOption, 22> kOptions{{
    // QGuiApplication
    {"platform", "name[:options]", "the platform plugin (xcb, wayland, offscreen, ...)"},
    {"platformpluginpath", "path", "where the platform plugins are"},
    {"platformtheme", "theme", "the platform theme"},
    {"plugin", "plugin", "an additional plugin to load"},
    {"qmljsdebugger", "port", "the QML/JS debugger's port", true},
    {"qwindowgeometry", "geometry", "geometry of the first window, as 800x600+50+50"},
    {"qwindowicon", "icon", "the default window icon"},
    {"qwindowtitle", "title", "title of the first window"},
    {"reverse", nullptr, "lays the windows out right to left"},
    {"session", "session", "restores an earlier session"},
    {"display", "hostname:screen", "xcb: the X display, in place of DISPLAY"},
    {"geometry", "geometry", "xcb: as -qwindowgeometry"},
    // QApplication
    {"style", "style", "the widget style", true},
    {"stylesheet", "file", "a style sheet", true},
    {"widgetcount", nullptr, "prints at the end how many widgets were left"},
    // the xcb plugin
    {"name", "name", "xcb: the instance name"},
    {"title", "title", "xcb: as -qwindowtitle"},
    {"icon", "icon", "xcb: as -qwindowicon"},
    {"visual", "id", "xcb: the X visual to use"},
    {"nograb", nullptr, "xcb: never grabs the mouse"},
    {"dograb", nullptr, "xcb: grabs the mouse, also under a debugger"},
    {"testability", nullptr, "loads the testability plugin"},
}};

}  // namespace

std::span<const ToolkitOption> ToolkitOptions() {
  return kOptions;
}

const ToolkitOption* FindToolkitOption(std::string_view name) {
  // Matching is case-sensitive against the name without its dash, so "-platform" must be stripped
  // to "platform" first; the first match is returned.
  for (const ToolkitOption& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

std::string ToolkitOptionsHelp() {
  // Descriptions start at column 32 unless a line is longer, and then follow two spaces. For
  // example, "  -qwindowgeometry <geometry>" is 29 characters, max(31, 32) pads it to 32, and "
  // -reverse" is padded from 10 to 32.
  constexpr std::size_t kColumn = 32;
  std::string text = "Qt's options, passed on to it:\n";
  for (const ToolkitOption& o : kOptions) {
    std::string line = std::string("  -") + o.name;
    if (o.value) line += std::string(" <") + o.value + ">";
    line.resize(std::max(line.size() + 2, kColumn), ' ');
    text += line + o.what + "\n";
  }
  return text;
}

}  // namespace km52t
