#include "app/platform_plugin_load.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>

namespace km52t {
namespace {

bool NamesPlatform(const QJsonObject& metaData, const QString& plugin) {
  const QLatin1StringView platformIid(
      "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3");
  if (metaData.value(QLatin1StringView("IID")).toString() != platformIid) return false;
  const QJsonArray keys = metaData.value(QLatin1StringView("MetaData"))
                              .toObject()
                              .value(QLatin1StringView("Keys"))
                              .toArray();
  for (const QJsonValue& key : keys)
    if (key.toString().compare(plugin, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// QLibrary puts the loader's words as "Cannot load library FILE: (WORDS)";
// the plugin is named already, so WORDS alone are kept.
std::string LoaderWords(const QString& error, const QString& file) {
  const QString lead = QLatin1StringView("Cannot load library ") + file + QLatin1StringView(": ");
  if (!error.startsWith(lead)) return error.toStdString();
  QString words = error.sliced(lead.size());
  if (words.startsWith(u'(') && words.endsWith(u')')) words = words.sliced(1, words.size() - 2);
  return words.toStdString();
}

}  // namespace

std::optional<std::string> WhyPlatformPluginCannotLoad(const std::string& plugin,
                                                       const QString& pluginPath) {
  QStringList folders;
  for (const QString& path : QCoreApplication::libraryPaths())
    folders << path + QLatin1StringView("/platforms");
  if (!pluginPath.isEmpty()) folders << pluginPath;
  const QString name = QString::fromStdString(plugin);
  for (const QString& folder : folders) {
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
      const QString file = QFileInfo(files.next()).canonicalFilePath();
      if (!NamesPlatform(QPluginLoader(file).metaData(), name)) continue;
      // Qt takes the first file that names the plugin, and so does this.
      // A plugin loader would not try again a plugin that Qt could not
      // load, so the file is loaded as a library.
      QLibrary library(file);
      if (library.load()) return std::nullopt;
      return LoaderWords(library.errorString(), library.fileName());
    }
  }
  return std::nullopt;
}

}  // namespace km52t
