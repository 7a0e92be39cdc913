#pragma once
// Qt's own verdict on its platform plugin, taken while the application object
// is made: when no plugin can start, Qt prints several lines and aborts,
// where a start that cannot go on should say why in one line.

#include <QString>
#include <QtGlobal>
#include <mutex>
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

// What Qt says while it tries its platform plugins in turn.
class PlatformVerdict {
 public:
  // Takes one message; true when it is Qt's fatal one that no platform
  // plugin could start.
  bool take(QtMsgType type, const char* category, const QString& text);

  // One line: each plugin tried and why it could not start (naming DISPLAY
  // or WAYLAND_DISPLAY where a display was missing), and the installed ones
  // when a plugin was not found or none was tried.
  std::string line(const DisplayNames& names) const;

 private:
  struct Tried {
    std::string name;
    bool installed;
  };
  std::vector<Tried> tried_;
  std::optional<std::string> unreachedXDisplay_;
  bool noWaylandDisplay_ = false;
  std::string installed_;
};

// Made just before the application object and let go once it is made.
// Meanwhile Qt's messages are held back: when no platform plugin can start,
// the program prints its one line and ends with status 2; else they are
// passed on as they came.
class PlatformStartWatch {
 public:
  explicit PlatformStartWatch(DisplayNames names);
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
  void passOnHeld();

  DisplayNames names_;
  QtMessageHandler previous_;
  std::mutex mutex_;  // Qt may report from any thread
  PlatformVerdict verdict_;
  std::vector<Held> held_;
};

}  // namespace km52t
