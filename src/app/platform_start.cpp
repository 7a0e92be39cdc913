#include "app/platform_start.h"

#include <QList>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "app/platform_plugin_load.h"

namespace km52t {
namespace {

// Qt's message handler takes no context of its own, so the watch that is
// in force is found here; there is one at most, while the application
// object is made. Qt may call the handler from another thread just as the
// watch is let go, so the handover is guarded; recursive, as the previous
// handler may log again while held messages are passed on to it.
std::recursive_mutex handover;
PlatformStartWatch* watching = nullptr;
QtMessageHandler previous = nullptr;

// What stands between lead, which ends in a quote, and the next quote;
// nothing when text does not start with lead.
std::optional<std::string> quotedAfter(const QString& text, QLatin1StringView lead) {
  if (!text.startsWith(lead)) return std::nullopt;
  const qsizetype end = text.indexOf(u'"', lead.size());
  if (end < 0) return std::nullopt;
  return text.sliced(lead.size(), end - lead.size()).toStdString();
}

// What stands between lead and the last quote before tail, at the end of
// text; nothing when text is not of that form.
QString quotedBefore(const QString& text, QLatin1StringView lead, QLatin1StringView tail) {
  const qsizetype from = text.indexOf(lead);
  if (from < 0 || !text.endsWith(tail)) return {};
  const qsizetype start = from + lead.size();
  return text.sliced(start, text.size() - tail.size() - start);
}

// Qt counts warnings down from the variable's number, or ends at the first
// when it is not a number.
bool endsAtAMessage(const QByteArray& fatal) {
  if (fatal.isEmpty()) return false;
  bool number = false;
  const int count = fatal.toInt(&number, 0);
  return !number || count > 0;
}

// A rule of Qt's that turns a category on, as in "qt.qpa.*=true".
bool turnsACategoryOn(const QByteArray& rules) {
  QByteArray lines = rules;
  for (const QByteArray& rule : lines.replace(';', '\n').split('\n')) {
    const qsizetype is = rule.indexOf('=');
    if (is >= 0 && rule.sliced(is + 1).trimmed() == "true") return true;
  }
  return false;
}

// A held context's names are null where Qt gave none.
const char* orNull(const QByteArray& bytes) {
  return bytes.isNull() ? nullptr : bytes.constData();
}

std::string xcbWhy(const std::string& display, const DisplayNames& names) {
  if (display.empty()) return "DISPLAY is not set";
  return "the X display " + display + " (" +
         (names.displayOption.empty() ? "DISPLAY" : "-display") + ") cannot be reached";
}

std::string waylandWhy(const DisplayNames& names) {
  if (names.waylandDisplay.empty())
    return "no Wayland compositor answers (WAYLAND_DISPLAY is not set)";
  return "no Wayland compositor answers at " + names.waylandDisplay + " (WAYLAND_DISPLAY)";
}

}  // namespace

DisplayNames DisplayNames::ofProcess(std::string displayOption) {
  return {std::move(displayOption), qEnvironmentVariable("WAYLAND_DISPLAY").toStdString()};
}

QtMessageSettings QtMessageSettings::ofProcess() {
  return {qgetenv("QT_DEBUG_PLUGINS"), qgetenv("QT_LOGGING_RULES"), qgetenv("QT_FATAL_WARNINGS"),
          qgetenv("QT_FATAL_CRITICALS")};
}

bool QtMessageSettings::passOn() const {
  return debugPlugins.toInt(nullptr, 0) != 0 || turnsACategoryOn(loggingRules) ||
         endsAtAMessage(fatalWarnings) || endsAtAMessage(fatalCriticals);
}

bool PlatformVerdict::take(QtMsgType type, const char* category, const QString& text) {
  const QLatin1StringView source(category ? category : "");
  if (source == QLatin1StringView("qt.qpa.plugin")) {
    if (auto name =
            quotedAfter(text, QLatin1StringView("Could not find the Qt platform plugin \"")))
      tried_.push_back({std::move(*name), false, {}});
    else if (auto name =
                 quotedAfter(text, QLatin1StringView("Could not load the Qt platform plugin \"")))
      tried_.push_back({std::move(*name), true,
                        quotedBefore(text, QLatin1StringView("\" in \""),
                                     QLatin1StringView("\" even though it was found."))});
  } else if (source == QLatin1StringView("qt.qpa.xcb")) {
    const QLatin1StringView lead("could not connect to display");
    if (text.startsWith(lead))
      unreachedXDisplay_ = text.sliced(lead.size()).trimmed().toStdString();
  } else if (text.startsWith(QLatin1StringView("Failed to create wl_display"))) {
    noWaylandDisplay_ = true;
  }
  if (type != QtFatalMsg || !text.contains(QLatin1StringView("Qt platform plugin"))) return false;
  const QLatin1StringView lead("Available platform plugins are: ");
  const qsizetype at = text.indexOf(lead);
  if (at >= 0) {
    QString list = text.sliced(at + lead.size()).section(u'\n', 0, 0).trimmed();
    if (list.endsWith(u'.')) list.chop(1);
    installed_ = list.toStdString();
  }
  return true;
}

PlatformLine PlatformVerdict::line(const DisplayNames& names,
                                   const PluginLoadReason& loadReason) const {
  std::string why;
  bool missing = tried_.empty();
  bool explained = !tried_.empty();
  auto add = [&why](const std::string& clause) { why += (why.empty() ? "" : "; ") + clause; };
  for (const Tried& t : tried_) {
    if (!t.installed) {
      add("the platform plugin \"" + t.name + "\" is not installed");
      missing = true;
    } else if (t.name == "xcb" && unreachedXDisplay_) {
      add(xcbWhy(*unreachedXDisplay_, names));
    } else if (t.name.starts_with("wayland") && noWaylandDisplay_) {
      add(waylandWhy(names));
    } else if (auto reason = loadReason(t.name, t.folder)) {
      add("the platform plugin \"" + t.name + "\" cannot be loaded: " + *reason);
    } else {
      add("the platform plugin \"" + t.name + "\" cannot start");
      explained = false;
    }
  }
  if (tried_.empty()) add("no platform plugin is named");
  if (missing && !installed_.empty()) add("the installed platform plugins are " + installed_);
  return {"cannot open a window: " + why, explained};
}

PlatformStartWatch::PlatformStartWatch(DisplayNames names, QtMessageSettings settings)
    : names_(std::move(names)), passOn_(settings.passOn()) {
  std::lock_guard lock(handover);
  watching = this;
  previous = qInstallMessageHandler(&PlatformStartWatch::handle);
}

PlatformStartWatch::~PlatformStartWatch() {
  // A message on its way to the handler meanwhile waits, and then finds no
  // watch: it goes to the previous handler after those held here.
  std::lock_guard lock(handover);
  watching = nullptr;
  passOnHeld();
  qInstallMessageHandler(previous);
}

void PlatformStartWatch::passOnHeld() {
  for (const Held& h : std::exchange(held_, {}))
    previous(h.type,
             QMessageLogContext(orNull(h.file), h.line, orNull(h.function), orNull(h.category)),
             h.text);
}

void PlatformStartWatch::endWithLine() {
  const PlatformLine said = verdict_.line(names_, &WhyPlatformPluginCannotLoad);
  if (!said.explained) passOnHeld();
  const std::string line = "km52t: " + said.text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // Inside the application object's constructor: nothing half made may be
  // torn down, as Qt's own abort would not either.
  std::_Exit(2);
}

void PlatformStartWatch::handle(QtMsgType type, const QMessageLogContext& context,
                                const QString& text) {
  std::lock_guard lock(handover);
  if (!watching) {
    previous(type, context, text);
    return;
  }
  PlatformStartWatch& watch = *watching;
  if (watch.verdict_.take(type, context.category, text)) watch.endWithLine();
  if (watch.passOn_ || type == QtFatalMsg) {
    // Any other fatal message ends the program as Qt has it, after what
    // came before it.
    watch.passOnHeld();
    previous(type, context, text);
    return;
  }
  watch.held_.push_back(
      {type, context.file, context.function, context.category, context.line, text});
}

}  // namespace km52t
