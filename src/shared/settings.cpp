#include "shared/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>
#include <filesystem>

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

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

[[noreturn]] void refuse(const std::string& file, const std::string& why) {
  throw SettingsError("settings file " + file + ": " + why);
}

// A list is refused rather than read as something nobody wrote, or passed
// over so that the default stays in force.
void readText(QSettings& ini, const std::string& file, const char* key, std::string& into) {
  if (readValue(ini, key, into) == Found::List)
    refuse(file, std::string(key) + " holds an unquoted \",\"; put the value in double quotes");
}

// A password hash that cannot be used must stop the start: falling back to
// the built-in hash would let the documented default password in again.
void readHash(QSettings& ini, const std::string& file, const char* key, std::string& into) {
  const Found found = readValue(ini, key, into);
  if (found == Found::Absent) return;
  const std::optional<std::string> why =
      found == Found::List ? "it holds an unquoted \",\"" : HashTextProblem(into);
  if (why)
    refuse(file, std::string(key) + " is not a password hash (" + *why +
                     "); km52t --hash-password makes one");
}

// The keys the program reads, so that a misspelt one stops the start instead
// of leaving a default in force without a word.
constexpr const char* kKeys[] = {"operator/user",
                                 "operator/password_hash",
                                 "operation/password_hash",
                                 "maker/name",
                                 "maker/web",
                                 "ports/COM1",
                                 "ports/COM2",
                                 "ports/COM3",
                                 "ports/COM4",
                                 "ports/COM5",
                                 "ports/COM6",
                                 "ports/COM7",
                                 "ports/COM8"};

bool knownKey(const QString& path) {
  for (const char* known : kKeys)
    if (path == QLatin1String(known)) return true;
  return false;
}

bool knownSection(const QString& section) {
  for (const char* known : kKeys)
    if (QLatin1String(known).startsWith(section + u'/')) return true;
  return false;
}

constexpr const char* kKnownKeys =
    "the known keys are operator/user, operator/password_hash, operation/password_hash, "
    "maker/name, maker/web and ports/COM1 to ports/COM8";

// A name as it can stand in one line: QSettings unescapes "%U000A" in a
// key to a line break.
std::string shown(const QString& name) {
  QString text;
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      text += QStringLiteral("%U%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      text += c;
  }
  return text.toStdString();
}

// What allKeys() gives is "section/key"; a key outside any section has no
// "/", and one written "a/b" under [s] reads like [s/a] b.
std::optional<std::string> unknownKeyProblem(const QString& path) {
  const qsizetype slash = path.indexOf(u'/');
  const QString section = slash < 0 ? QString() : path.left(slash);
  const QString key = path.mid(slash + 1);
  std::string what;
  if (section.isEmpty()) {
    what = "unknown key " + shown(key) + "= outside any section";
  } else if (!knownSection(section)) {
    what = "unknown section [" + shown(path.left(path.lastIndexOf(u'/'))) + "]";
  } else if (!knownKey(path)) {
    what = "unknown key [" + shown(section) + "] " + shown(key) + "=";
  } else {
    return std::nullopt;
  }
  // "#ports/COM1=" outside any section reads like [#ports] COM1=.
  if (path.startsWith(u'#') || key.startsWith(u'#')) what += " (comments start with \";\")";
  return what + "; " + kKnownKeys;
}

// The file's bytes after the byte-order mark that some editors write.
struct Text {
  QByteArray bytes;
  bool marked = false;
};

// Nothing when there is no file to read and none is needed. QSettings reads
// a pipe as empty and passes over bytes it cannot decode, so such a file is
// refused here before it can hide a bad value.
std::optional<Text> checkedText(const std::string& file, bool mustExist) {
  if (file.empty()) throw SettingsError("the settings file name is empty");
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (!mustExist) return std::nullopt;
    refuse(file, "no such file");
  }
  if (ec) refuse(file, "cannot be read (" + ec.message() + ")");
  if (status.type() == std::filesystem::file_type::directory) refuse(file, "is a directory");
  if (status.type() != std::filesystem::file_type::regular) refuse(file, "is not a regular file");
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly))
    refuse(file, "cannot be read (" + f.errorString().toStdString() + ")");
  Text text{f.readAll()};
  text.marked = text.bytes.startsWith(kByteOrderMark);
  if (text.marked) text.bytes.remove(0, kByteOrderMark.size());
  if (text.bytes.contains('\0')) refuse(file, "holds a NUL byte");
  // Stateless: a sequence cut short at the end of the file is an error too.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  [[maybe_unused]] const QString decoded = utf8.decode(text.bytes);
  if (utf8.hasError()) refuse(file, "is not UTF-8 text");
  return text;
}

// QSettings reads the keys after a byte-order mark right, but then reports
// the file malformed, as it does for a line that really is; so it reads the
// text without the mark from a private copy.
QString withoutMark(const std::string& file, const QByteArray& text, QTemporaryFile& copy) {
  if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
    refuse(file,
           "cannot be read without its byte-order mark (" + copy.errorString().toStdString() + ")");
  return copy.fileName();
}

}  // namespace

Settings::Settings()
    : operatorPasswordHash(kDefaultOperatorPasswordHash),
      operationPasswordHash(kDefaultOperationPasswordHash) {}

Settings Settings::load(const std::string& iniPath, bool mustExist) {
  Settings s;
  const std::optional<Text> text = checkedText(iniPath, mustExist);
  if (!text) return s;
  QTemporaryFile copy;
  QSettings ini(
      text->marked ? withoutMark(iniPath, text->bytes, copy) : QString::fromStdString(iniPath),
      QSettings::IniFormat);
  // QSettings parses a section only when one of its keys is asked for.
  const QStringList keys = ini.allKeys();
  if (ini.status() != QSettings::NoError)
    refuse(iniPath,
           "is not a well-formed INI file (each line is [section], key=value or a comment "
           "starting with \";\")");
  for (const QString& key : keys)
    if (const auto why = unknownKeyProblem(key)) refuse(iniPath, *why);
  readText(ini, iniPath, "operator/user", s.operatorUser);
  readHash(ini, iniPath, "operator/password_hash", s.operatorPasswordHash);
  readHash(ini, iniPath, "operation/password_hash", s.operationPasswordHash);
  readText(ini, iniPath, "maker/name", s.makerName);
  readText(ini, iniPath, "maker/web", s.makerWeb);
  for (int n = 1; n <= 8; ++n) {
    const std::string key = "ports/COM" + std::to_string(n);
    readText(ini, iniPath, key.c_str(), s.portPaths[n - 1]);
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
