#include "shared/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>
#include <iostream>

#include "shared/password_hash.h"

namespace km52t {
namespace {

// Hashes of the documented default operator and operation passwords.
constexpr const char* kDefaultOperatorPasswordHash =
    "pbkdf2-sha256$20000$6b6d3532742d6f70657261746f72$"
    "fc59eb1a530ab5fc9848bb2fe74d221d5b168bbd398128aa969addc936248bed";
constexpr const char* kDefaultOperationPasswordHash =
    "pbkdf2-sha256$20000$6b6d3532742d6f7065726174696f6e$"
    "d1402324fe7a9bfe9ef6b98eb0ce9cffb9f6d1be5a43f6fb24a63169cc74c50f";

enum class Found { Absent, Text, List };

// An unquoted "," makes Qt read a list; `into` is then left as it was.
Found readValue(QSettings& ini, const char* key, std::string& into) {
  if (!ini.contains(QLatin1String(key))) return Found::Absent;
  const QVariant value = ini.value(QLatin1String(key));
  if (value.typeId() == QMetaType::QStringList) return Found::List;
  into = value.toString().toStdString();
  return Found::Text;
}

// A list keeps the default rather than turning into something nobody wrote.
void readText(QSettings& ini, const char* key, std::string& into) {
  if (readValue(ini, key, into) == Found::List)
    std::cerr << "km52t: settings: " << key
              << " holds a list; write a value with \",\" or \";\" in double quotes\n";
}

// A password hash that cannot be used must stop the start: falling back to
// the built-in hash would let the documented default password in again.
void readHash(QSettings& ini, const std::string& file, const char* key, std::string& into) {
  const Found found = readValue(ini, key, into);
  if (found == Found::Absent) return;
  const std::optional<std::string> why =
      found == Found::List ? "it holds an unquoted \",\" or \";\"" : HashTextProblem(into);
  if (why)
    throw SettingsError("settings file " + file + ": " + key + " is not a password hash (" + *why +
                        "); km52t --hash-password makes one");
}

// False when there is no file to read and none is needed.
bool usableFile(const QString& path, const std::string& file, bool mustExist) {
  const QFileInfo info(path);
  if (!info.exists()) {
    if (!mustExist) return false;
    throw SettingsError("settings file " + file + ": no such file");
  }
  if (info.isDir()) throw SettingsError("settings file " + file + ": is a directory");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw SettingsError("settings file " + file + ": cannot be read (" +
                        f.errorString().toStdString() + ")");
  return true;
}

}  // namespace

Settings::Settings()
    : operatorPasswordHash(kDefaultOperatorPasswordHash),
      operationPasswordHash(kDefaultOperationPasswordHash) {}

Settings Settings::load(const std::string& iniPath, bool mustExist) {
  Settings s;
  const QString path = QString::fromStdString(iniPath);
  if (!usableFile(path, iniPath, mustExist)) return s;
  QSettings ini(path, QSettings::IniFormat);
  // The file is parsed on the first look at it.
  ini.contains(QStringLiteral("operator/user"));
  if (ini.status() != QSettings::NoError)
    throw SettingsError("settings file " + iniPath + ": is not a well-formed INI file");
  readText(ini, "operator/user", s.operatorUser);
  readHash(ini, iniPath, "operator/password_hash", s.operatorPasswordHash);
  readHash(ini, iniPath, "operation/password_hash", s.operationPasswordHash);
  readText(ini, "maker/name", s.makerName);
  readText(ini, "maker/web", s.makerWeb);
  for (int n = 1; n <= 8; ++n) {
    const std::string key = "ports/COM" + std::to_string(n);
    readText(ini, key.c_str(), s.portPaths[n - 1]);
  }
  return s;
}

std::string Settings::defaultPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return (base + QStringLiteral("/km52t/km52t.ini")).toStdString();
}

bool Settings::operatorPasswordMatches(const std::string& typed) const {
  return VerifyPassword(typed, operatorPasswordHash);
}

bool Settings::operationPasswordMatches(const std::string& typed) const {
  return VerifyPassword(typed, operationPasswordHash);
}

std::optional<std::string> Settings::makerPage(const std::string& path) const {
  const std::string address = makerWeb + path;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  return address;
}

}  // namespace km52t
