#pragma once
// Qt's own verdict on its platform plugin, taken while the application object
// is made: when no plugin can start, Qt prints several lines and aborts,
// where a start that cannot go on should say why in one line.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace km52t {

// Where the displays Qt connects to are named; empty stands for unset.
struct DisplayNames {
  std::string displayOption{};   // -display
  std::string waylandDisplay{};  // WAYLAND_DISPLAY

  // WAYLAND_DISPLAY of the process, with -display from the command line.
  static DisplayNames ofProcess(std::string displayOption);
};

// What the user has asked of Qt's own messages; empty stands for unset.
struct QtMessageSettings {
  QByteArray debugPlugins{};    // QT_DEBUG_PLUGINS
  QByteArray loggingRules{};    // QT_LOGGING_RULES
  QByteArray fatalWarnings{};   // QT_FATAL_WARNINGS
  QByteArray fatalCriticals{};  // QT_FATAL_CRITICALS

  static QtMessageSettings ofProcess();

  // True when Qt is to print messages it keeps quiet by default, or to end
  // at a warning: Qt's messages must then pass on as they come, since Qt
  // decides whether one ends the program only once it has been handled.
  bool passOn() const;
};

// The loader's reason why the file of a platform plugin cannot be loaded,
// given the plugin and the folder Qt was told to search; nothing when it
// loads.
using PluginLoadReason =
    std::function<std::optional<std::string>(const std::string& plugin, const QString& folder)>;

// What km52t says when no platform plugin could start.
struct PlatformLine {
  std::string text;
  // False when some plugin failed for a reason the line cannot give: what
  // Qt said must then go before it.
  bool explained;
};

// What Qt says while it tries its platform plugins in turn.
class PlatformVerdict {
 public:
  // Takes one message; true when it is Qt's fatal one that no platform
  // plugin could start.
  bool take(QtMsgType type, const char* category, const QString& text);

  // One line: each plugin tried and why it could not start (naming DISPLAY
  // or WAYLAND_DISPLAY where a display was missing, or the loader's reason
  // where Qt gives none), and the installed ones when a plugin was not
  // found or none was tried.
  PlatformLine line(const DisplayNames& names, const PluginLoadReason& loadReason) const;

 private:
  struct Tried {
    std::string name;
    bool installed;
    QString folder;  // -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH
  };
  std::vector<Tried> tried_;
  std::optional<std::string> unreachedXDisplay_;
  bool noWaylandDisplay_ = false;
  std::string installed_;
};

// Made just before the application object and let go once it is made.
// Meanwhile Qt's messages are held back, unless the settings pass them on:
// when no platform plugin can start, the program prints its one line and
// ends with status 2; else they are passed on as they came. Qt may report
// from any thread, also while a watch is let go.
class PlatformStartWatch {
 public:
  PlatformStartWatch(DisplayNames names, QtMessageSettings settings);
  ~PlatformStartWatch();
  PlatformStartWatch(const PlatformStartWatch&) = delete;
  PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;

 private:
  struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
  };
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
  [[noreturn]] void endWithLine();
  void passOnHeld();

  DisplayNames names_;
  bool passOn_;
  PlatformVerdict verdict_;
  std::vector<Held> held_;
};

}  // namespace km52t
