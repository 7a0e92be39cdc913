// Qt's messages while no platform plugin can start, as Qt 6.4 gives them,
// turned into km52t's one line; and the settings under which Qt's messages
// are not held back.

#include <gmock/gmock.h>

#include <vector>

#include "app/platform_start.h"

namespace km52t {
namespace {

// One message as Qt's handler gets it: its type, its logging category (null when it has none) and
// its text.
struct Message {
  QtMsgType type;
  const char* category;
  const char* text;
};

// Qt's fatal message, which carries the list of installed plugins; the expected lines that end
// with installed show that list carried over.
const char* const kFatal =
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\n"
    "Available platform plugins are: minimal, offscreen, xcb, wayland.\n";

// Qt reports a plugin it cannot find as a warning in qt.qpa.plugin, and one it found but could not
// load as info in the same category.
Message NotFound(const char* text) {
  return {QtWarningMsg, "qt.qpa.plugin", text};
}
Message NotLoaded(const char* text) {
  return {QtInfoMsg, "qt.qpa.plugin", text};
}
// An empty name after "display " is Qt's message when DISPLAY is unset; :77 is a display that was
// named but did not answer.
const Message kNoXDisplay{QtWarningMsg, "qt.qpa.xcb", "could not connect to display "};
const Message kXDisplay77{QtWarningMsg, "qt.qpa.xcb", "could not connect to display :77"};
// The Wayland failure comes with no category.
const Message kNoWlDisplay{QtCriticalMsg, nullptr,
                           "Failed to create wl_display (No such file or directory)"};
// An empty folder in quotes means Qt's own plugin folders; the Wayland message names a folder,
// which is handed on to the loader check.
const Message kXcbNotLoaded =
    NotLoaded("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
const Message kWaylandNotLoaded = NotLoaded(
    "Could not load the Qt platform plugin \"wayland\" in \"/usr/lib/qt6/plugins/platforms\" "
    "even though it was found.");
const Message kWaylandNotFound =
    NotFound("Could not find the Qt platform plugin \"wayland\" in \"\"");

// A verdict after Qt said `said`, none of it a verdict, then its fatal
// message, which is one.
PlatformVerdict Heard(const std::vector<Message>& said) {
  // take returns whether the message is the verdict: each earlier message must be noted without
  // being one, and the fatal message must be one.
  PlatformVerdict verdict;
  for (const Message& m : said)
    EXPECT_FALSE(verdict.take(m.type, m.category, QString::fromUtf8(m.text))) << m.text;
  EXPECT_TRUE(verdict.take(QtFatalMsg, "default", QString::fromUtf8(kFatal)));
  return verdict;
}

// Every plugin's file loads.
std::optional<std::string> LoadsFine(const std::string&, const QString&) {
  // No plugin file fails to load, so a line can only blame a display, a compositor or a missing
  // plugin.
  return std::nullopt;
}

TEST(PlatformVerdict, NamesEachPlatformTriedAndWhyItCouldNotStart) {
  // Appended only when a named plugin is not installed or no plugin is named.
  const std::string installed =
      "; the installed platform plugins are minimal, offscreen, xcb, wayland";
  const struct {
    const char* what;
    std::vector<Message> said;
    DisplayNames names;
    std::string line;
    bool explained;
  } cases[] = {
      {"-platform bogus",
       {NotFound("Could not find the Qt platform plugin \"bogus\" in \"\"")},
       {},
       "the platform plugin \"bogus\" is not installed" + installed,
       true},
      {"no DISPLAY", {kNoXDisplay, kXcbNotLoaded}, {}, "DISPLAY is not set", true},
      {"DISPLAY=:77",
       {kXDisplay77, kXcbNotLoaded},
       {},
       "the X display :77 (DISPLAY) cannot be reached",
       true},
      {"-display :77",
       {kXDisplay77, kXcbNotLoaded},
       {.displayOption = ":77"},
       "the X display :77 (-display) cannot be reached",
       true},
      {"a Wayland session without the Wayland plugin",
       {kWaylandNotFound, kNoXDisplay, kXcbNotLoaded},
       {.waylandDisplay = "wayland-0"},
       "the platform plugin \"wayland\" is not installed; DISPLAY is not set" + installed,
       true},
      {"no compositor at WAYLAND_DISPLAY",
       {kNoWlDisplay, kWaylandNotLoaded},
       {.waylandDisplay = "wayland-7"},
       "no Wayland compositor answers at wayland-7 (WAYLAND_DISPLAY)",
       true},
      {"no compositor, WAYLAND_DISPLAY unset",
       {kNoWlDisplay, kWaylandNotLoaded, kNoXDisplay, kXcbNotLoaded},
       {},
       "no Wayland compositor answers (WAYLAND_DISPLAY is not set); DISPLAY is not set",
       true},
      {"a plugin that fails for a reason Qt does not give",
       {kWaylandNotLoaded},
       {.waylandDisplay = "wayland-0"},
       "the platform plugin \"wayland\" cannot start",
       false},
      {"a reason given for one plugin and not for the other",
       {kWaylandNotLoaded, kNoXDisplay, kXcbNotLoaded},
       {.waylandDisplay = "wayland-0"},
       "the platform plugin \"wayland\" cannot start; DISPLAY is not set",
       false},
      {"-platform \";\"", {}, {}, "no platform plugin is named" + installed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PlatformVerdict verdict = Heard(c.said);
    // The names tell the verdict which variable and value to blame, for instance -display :77
    // rather than DISPLAY.
    const PlatformLine said = verdict.line(c.names, &LoadsFine);
    EXPECT_EQ(said.text, "cannot open a window: " + c.line) << c.what;
    // explained is false when a plugin failed without Qt saying why; the line then says only that
    // the plugin cannot start.
    EXPECT_EQ(said.explained, c.explained) << c.what;
  }
}

// Qt says only that the plugin was found; the loader, asked for the file
// in the folder Qt was told to search, says why it cannot be loaded.
TEST(PlatformVerdict, APluginThatCannotBeLoadedGivesTheLoadersReason) {
  // The loader's reason, quoted whole after "cannot be loaded: ".
  const std::string missing =
      "libxcb-icccm.so.4: cannot open shared object file: No such file or directory";
  const struct {
    const char* what;
    std::vector<Message> said;
    // Each loader call in order, as plugin, " in ", folder; the second case shows that a folder
    // containing a quote and " in " must come through whole.
    std::vector<std::string> asked;
    std::string line;
    // True by default, so only the mixed case states false.
    bool explained = true;
  } cases[] = {
      {"the xcb plugin, from Qt's folders",
       {kXcbNotLoaded},
       {"xcb in "},
       "the platform plugin \"xcb\" cannot be loaded: " + missing},
      {"-platformpluginpath with a quote and \" in \" in it",
       {NotLoaded("Could not load the Qt platform plugin \"xcb\" in \"/opt/a \" in \"b\" even "
                  "though it was found.")},
       {"xcb in /opt/a \" in \"b"},
       "the platform plugin \"xcb\" cannot be loaded: " + missing},
      {"the Wayland plugin loads, xcb cannot",
       {kWaylandNotLoaded, kXcbNotLoaded},
       {"wayland in /usr/lib/qt6/plugins/platforms", "xcb in "},
       "the platform plugin \"wayland\" cannot start; the platform plugin \"xcb\" cannot be "
       "loaded: " +
           missing,
       false},
      {"xcb loaded, but the display cannot be reached",
       {kXDisplay77, kXcbNotLoaded},
       {},
       "the X display :77 (DISPLAY) cannot be reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PlatformVerdict verdict = Heard(c.said);
    std::vector<std::string> asked;
    // The loader is asked only about plugins that Qt could not load without saying why; the
    // display case asks nothing because kXDisplay77 already explains xcb.
    const PlatformLine said = verdict.line(
        {}, [&](const std::string& plugin, const QString& folder) -> std::optional<std::string> {
          // For Qt's own folders the record is "xcb in ", with an empty folder.
          asked.push_back(plugin + " in " + folder.toStdString());
          if (plugin == "xcb") return missing;
          return std::nullopt;
        });
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(said.text, "cannot open a window: " + c.line) << c.what;
    EXPECT_EQ(said.explained, c.explained) << c.what;
  }
}

TEST(PlatformVerdict, OnlyTheFatalMessageOfThePlatformIsAVerdict) {
  PlatformVerdict verdict;
  // A fatal message about something else is not a verdict.
  EXPECT_FALSE(
      verdict.take(QtFatalMsg, "default",
                   QStringLiteral("QWidget: Must construct a QApplication before a QWidget")));
  // Nor is the platform text when it comes as a warning: the type and the text must both match.
  EXPECT_FALSE(verdict.take(QtWarningMsg, "default", QString::fromUtf8(kFatal)));
  // Without the list of installed plugins the line names none.
  EXPECT_TRUE(verdict.take(QtFatalMsg, nullptr,
                           QStringLiteral("no Qt platform plugin could be initialized")));
  // No earlier message named a plugin, so the line falls back to saying none is named.
  EXPECT_EQ(verdict.line({}, &LoadsFine).text, "cannot open a window: no platform plugin is named");
}

// Qt's messages are held back unless the user asked Qt for more of them, or
// for Qt to end at one, as Qt itself reads these variables.
TEST(QtMessageSettings, MessagesPassOnWhenAskedForOrFatal) {
  const struct {
    // The four environment variables as raw bytes; passOn is true when any one of them asks for
    // Qt's messages.
    QtMessageSettings settings;
    bool passOn;
  } cases[] = {
      {{}, false},
      {{.debugPlugins = "1"}, true},
      {{.debugPlugins = "0x1"}, true},
      {{.debugPlugins = "0"}, false},
      {{.debugPlugins = "yes"}, false},  // not a number, so off
      {{.loggingRules = "qt.qpa.*=true"}, true},
      {{.loggingRules = "*.debug=false; qt.qpa.plugin = true "}, true},
      {{.loggingRules = "[Rules]\nqt.qpa.xcb=true"}, true},
      {{.loggingRules = "*.debug=false"}, false},
      {{.loggingRules = "qt.qpa.*=TRUE"}, false},  // Qt takes only "true"
      {{.fatalWarnings = "1"}, true},
      {{.fatalWarnings = "yes"}, true},  // not a number: the first warning
      {{.fatalWarnings = "3"}, true},
      {{.fatalWarnings = "0"}, false},
      {{.fatalWarnings = "-1"}, false},
      {{.fatalCriticals = "1"}, true},
  };
  // A number turns fatal warnings on only when it is positive, as "3" against "0" and "-1" shows;
  // each failure prints all four variables so the whole setting is visible.
  for (const auto& c : cases) {
    const QtMessageSettings& s = c.settings;
    EXPECT_EQ(s.passOn(), c.passOn) << "QT_DEBUG_PLUGINS=" << s.debugPlugins.constData()
                                    << " QT_LOGGING_RULES=" << s.loggingRules.constData()
                                    << " QT_FATAL_WARNINGS=" << s.fatalWarnings.constData()
                                    << " QT_FATAL_CRITICALS=" << s.fatalCriticals.constData();
  }
}

}  // namespace
}  // namespace km52t
