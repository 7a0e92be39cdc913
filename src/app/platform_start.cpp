#include "app/platform_start.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace km52t {
namespace {

// Qt's message handler takes no context of its own, so the watch that is
// in force is found here; there is one at most, while the application
// object is made.
PlatformStartWatch* watching = nullptr;

// What stands between lead, which ends in a quote, and the next quote;
// nothing when text does not start with lead.
std::optional<std::string> quotedAfter(const QString& text, QLatin1StringView lead) {
  if (!text.startsWith(lead)) return std::nullopt;
  const qsizetype end = text.indexOf(u'"', lead.size());
  if (end < 0) return std::nullopt;
  return text.sliced(lead.size(), end - lead.size()).toStdString();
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

bool PlatformVerdict::take(QtMsgType type, const char* category, const QString& text) {
  const QLatin1StringView source(category ? category : "");
  if (source == QLatin1StringView("qt.qpa.plugin")) {
    if (auto name =
            quotedAfter(text, QLatin1StringView("Could not find the Qt platform plugin \"")))
      tried_.push_back({std::move(*name), false});
    else if (auto name =
                 quotedAfter(text, QLatin1StringView("Could not load the Qt platform plugin \"")))
      tried_.push_back({std::move(*name), true});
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

std::string PlatformVerdict::line(const DisplayNames& names) const {
  std::string why;
  bool missing = tried_.empty();
  auto add = [&why](const std::string& clause) { why += (why.empty() ? "" : "; ") + clause; };
  for (const Tried& t : tried_) {
    if (!t.installed) {
      add("the platform plugin \"" + t.name + "\" is not installed");
      missing = true;
    } else if (t.name == "xcb" && unreachedXDisplay_) {
      add(xcbWhy(*unreachedXDisplay_, names));
    } else if (t.name.starts_with("wayland") && noWaylandDisplay_) {
      add(waylandWhy(names));
    } else {
      add("the platform plugin \"" + t.name + "\" cannot start");
    }
  }
  if (tried_.empty()) add("no platform plugin is named");
  if (missing && !installed_.empty()) add("the installed platform plugins are " + installed_);
  return "cannot open a window: " + why;
}

PlatformStartWatch::PlatformStartWatch(DisplayNames names) : names_(std::move(names)) {
  watching = this;
  previous_ = qInstallMessageHandler(&PlatformStartWatch::handle);
}

PlatformStartWatch::~PlatformStartWatch() {
  qInstallMessageHandler(previous_);
  watching = nullptr;
  std::lock_guard lock(mutex_);
  passOnHeld();
}

void PlatformStartWatch::passOnHeld() {
  for (const Held& h : held_)
    previous_(h.type,
              QMessageLogContext(orNull(h.file), h.line, orNull(h.function), orNull(h.category)),
              h.text);
  held_.clear();
}

void PlatformStartWatch::handle(QtMsgType type, const QMessageLogContext& context,
                                const QString& text) {
  PlatformStartWatch& watch = *watching;
  std::unique_lock lock(watch.mutex_);
  if (watch.verdict_.take(type, context.category, text)) {
    const std::string line = "km52t: " + watch.verdict_.line(watch.names_) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Inside the application object's constructor: nothing half made may be
    // torn down, as Qt's own abort would not either.
    std::_Exit(2);
  }
  if (type != QtFatalMsg) {
    watch.held_.push_back(
        {type, context.file, context.function, context.category, context.line, text});
    return;
  }
  // Any other fatal message ends the program as Qt has it, after what came
  // before it.
  watch.passOnHeld();
  watch.previous_(type, context, text);
}

}  // namespace km52t
