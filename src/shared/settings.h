#pragma once
// The configured values, read once at start from an INI file; the program
// writes no file. Passwords are held only as hashes.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace km52t {

// A settings file that cannot be used; what() is one line that names the
// file and, for a bad or unknown key, the key.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Settings {
  std::string operatorUser = "opr.vextal.q";
  std::string operatorPasswordHash;   // defaults to the hash of the documented password
  std::string operationPasswordHash;  // likewise
  std::string makerName = "KM52T 模块制造商";
  std::string makerWeb = "http://www.example.com";
  // ports/COM1 .. ports/COM8; empty where the file names none.
  std::array<std::string, 8> portPaths;

  Settings();

  // Reads the file, which may start with a UTF-8 byte-order mark; missing
  // keys keep their defaults, and so does a missing file unless it must
  // exist. Throws SettingsError for an empty name, a file that is missing
  // when it must exist, is not a readable regular file, holds a NUL byte or
  // bytes that are not UTF-8, is malformed (a line in any section that is not
  // [section], key=value or a ";" comment), holds an unknown section or key,
  // a value with an unquoted "," (which Qt reads as a list), or a malformed
  // password hash.
  static Settings load(const std::string& iniPath, bool mustExist = false);
  // --config FILE, else $XDG_CONFIG_HOME/km52t/km52t.ini (~/.config when unset).
  static std::string defaultPath();

  bool operatorPasswordMatches(const std::string& typed) const;
  bool operationPasswordMatches(const std::string& typed) const;
  // The maker's web address, only when its scheme is http or https.
  bool makerWebIsOpenable() const { return makerPage("").has_value(); }
  // The maker's web address followed by path, when the whole is an http or
  // https address with a host; nothing else is ever opened.
  std::optional<std::string> makerPage(const std::string& path) const;
};

}  // namespace km52t
