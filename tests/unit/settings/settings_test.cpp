/*
 * Tests password hashing and Settings::load, which reads an INI file through QSettings. Absent
 * keys keep their built-in defaults. Anything the loader cannot trust stops it with a
 * SettingsError that names the path and the cause: a missing file that must exist, a path that is
 * not a readable regular file, text that is not clean UTF-8 INI, an unknown section or key, an
 * unquoted comma, or a malformed password hash. A hash text has four fields split by "$": the
 * scheme, the round count, a hexadecimal salt and a 32-byte hexadecimal key.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "shared/password_hash.h"
#include "shared/settings.h"
#include "support/unprivileged.h"

namespace km52t {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::ThrowsMessage;

// A new file each time: QSettings may keep what it read of a path.
std::string Write(const QTemporaryDir& dir, const std::string& name, const std::string& text) {
  // The counter is shared by every call in the process, so names stay distinct even across
  // different temporary folders.
  static int count = 0;
  const std::string path =
      dir.filePath(QString::number(++count) + "-" + QString::fromStdString(name)).toStdString();
  std::ofstream(path) << text;
  return path;
}

// Each default accepts its own password exactly. A change of case, a space before or after, an
// empty text, or the other password is refused.
TEST(PasswordHash, DefaultsAcceptOnlyTheDocumentedPasswords) {
  const Settings s;
  EXPECT_TRUE(s.operatorPasswordMatches("Gorbyxtine"));
  EXPECT_TRUE(s.operationPasswordMatches("731562"));
  for (const char* wrong : {"gorbyxtine", "Gorbyxtine ", " Gorbyxtine", "", "731562"}) {
    EXPECT_FALSE(s.operatorPasswordMatches(wrong)) << wrong;
  }
  for (const char* wrong : {"731562 ", "73156", "", "Gorbyxtine"}) {
    EXPECT_FALSE(s.operationPasswordMatches(wrong)) << wrong;
  }
}

// Each HashPassword call without a salt picks its own, so the same password gives two different
// texts, and both verify. The plain password appears in neither.
TEST(PasswordHash, FreshSaltsDifferAndStillVerify) {
  const std::string a = HashPassword("secret");
  const std::string b = HashPassword("secret");
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword("secret", a));
  EXPECT_TRUE(VerifyPassword("secret", b));
  EXPECT_FALSE(VerifyPassword("Secret", a));
  EXPECT_EQ(a.find("secret"), std::string::npos);
}

// 64 hexadecimal characters, so the key decodes to the 32 bytes a well-formed hash holds.
const std::string kKey(64, 'a');

// A hash text with a well-formed 32-byte hash unless a case gives another.
std::string Hash(const std::string& rounds, const std::string& salt,
                 const std::string& key = kKey) {
  return "pbkdf2-sha256$" + rounds + "$" + salt + "$" + key;
}

// Each is malformed in one way; none may match, and each must have a reason.
const std::string kMalformedHashes[] = {
    "",
    "secret",
    "md5$1$00$00",
    Hash("20000", "", ""),
    Hash("20000", "0011", "0011"),  // a hash of 2 bytes
    Hash("x", "0011"),
    Hash("0", "0011"),
    Hash("1000001", "0011"),
    Hash("10000000000", "0011"),  // 11 digits: more than an int holds
    Hash("+20000", "0011"),
    Hash(" 20000", "0011"),
    Hash("20000", "0g11"),  // not hex: fromHex would skip the "g"
    Hash("20000", "00 11"),
    Hash("20000", "001"),                  // half a byte
    Hash("20000", std::string(130, '0')),  // a salt of 65 bytes
    Hash("20000", "0011", "zz"),
    Hash("20000", "0011", "") + "$",
};

// An empty password must not match either, so a malformed hash cannot be passed with no password
// at all.
TEST(PasswordHash, MalformedHashesMatchNothingAndSayWhy) {
  for (const std::string& bad : kMalformedHashes) {
    EXPECT_FALSE(VerifyPassword("", bad)) << bad;
    EXPECT_FALSE(VerifyPassword("secret", bad)) << bad;
    EXPECT_TRUE(HashTextProblem(bad).has_value()) << bad;
  }
  // The bounds themselves are allowed.
  EXPECT_EQ(HashTextProblem(Hash("1000000", "0011")), std::nullopt);
  // These are the bounds: one round, and a salt of 128 hexadecimal characters, which is 64 bytes.
  // 0 or 1000001 rounds and a 130-character salt are refused above.
  EXPECT_EQ(HashTextProblem(Hash("1", std::string(128, '0'))), std::nullopt);
  // With the salt and round count given, the text is rebuilt below from the same rounds, 10, and
  // salt, 0011.
  const std::string good = HashPassword("secret", "0011", 10);
  EXPECT_EQ(HashTextProblem(good), std::nullopt);
  EXPECT_EQ(HashTextProblem(Settings().operatorPasswordHash), std::nullopt);
  EXPECT_EQ(HashTextProblem(Settings().operationPasswordHash), std::nullopt);
  EXPECT_EQ(HashTextProblem(HashPassword("secret")), std::nullopt);
  // Upper-case digits are hexadecimal too.
  const std::string upper =
      "pbkdf2-sha256$10$0011$" +
      QString::fromStdString(good.substr(good.rfind('$') + 1)).toUpper().toStdString();
  // The key after the last "$" is put in upper case and joined to the same scheme, rounds and
  // salt, so only the letter case of the key differs from good.
  EXPECT_TRUE(VerifyPassword("secret", upper));
}

// Only [operator] and [ports] are in the file, so the operation password and the maker address
// keep their defaults. portPaths is indexed from zero, so COM2 is portPaths[1], and a port the
// file does not name has an empty path.
TEST(Settings, FileOverridesDefaultsAndMissingKeysKeepThem) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("km52t.ini").toStdString();
  {
    std::ofstream f(path);
    f << "[operator]\nuser=tech\npassword_hash=" << HashPassword("pw1", "00112233", 10) << "\n"
      << "[ports]\nCOM2=/dev/ttyUSB0\n";
  }
  const Settings s = Settings::load(path);
  EXPECT_EQ(s.operatorUser, "tech");
  EXPECT_TRUE(s.operatorPasswordMatches("pw1"));
  EXPECT_FALSE(s.operatorPasswordMatches("Gorbyxtine"));
  EXPECT_TRUE(s.operationPasswordMatches("731562"));
  EXPECT_EQ(s.portPaths[1], "/dev/ttyUSB0");
  EXPECT_EQ(s.portPaths[0], "");
  EXPECT_EQ(s.makerWeb, Settings().makerWeb);
}

// Qt reads an unquoted "," as a list, and an unquoted ";" as the start of a
// comment.
TEST(Settings, AValueWithAnUnquotedCommaStopsTheStart) {
  // Quoted, a comma or semicolon is part of the value. Unquoted, the ";" cuts the maker name to
  // the text before it.
  QTemporaryDir dir;
  const Settings s = Settings::load(
      Write(dir, "km52t.ini",
            "[operator]\nuser=\"op,x\"\n[maker]\nname=ACME; Ltd\nweb=\"https://a.example/;b\"\n"));
  EXPECT_EQ(s.operatorUser, "op,x");
  EXPECT_EQ(s.makerName, "ACME");
  EXPECT_EQ(s.makerWeb, "https://a.example/;b");
  // For each checked key, a value with an unquoted comma must stop the load, even after a quoted
  // part as in "a",b. The message names the path, the key and the remedy.
  for (const char* key : {"operator/user", "maker/name", "maker/web", "ports/COM1", "ports/COM8"}) {
    const char* slash = std::strchr(key, '/');
    for (const char* value : {"op,x", "a,", "\"a\",b"}) {
      const std::string path =
          Write(dir, "km52t.ini",
                "[" + std::string(key, slash) + "]\n" + (slash + 1) + "=" + value + "\n");
      EXPECT_THAT([&] { Settings::load(path); },
                  ThrowsMessage<SettingsError>(
                      AllOf(HasSubstr(path),
                            HasSubstr(std::string(key) +
                                      " holds an unquoted \",\"; put the value in double quotes"))))
          << key << "=" << value;
    }
  }
}

// The missing path gives the built-in operator user and password. With mustExist true the same
// path throws, naming itself and saying there is no such file.
TEST(Settings, AMissingFileGivesDefaultsUnlessItMustExist) {
  const Settings s = Settings::load("/nonexistent/km52t.ini");
  EXPECT_EQ(s.operatorUser, "opr.vextal.q");
  EXPECT_TRUE(s.operatorPasswordMatches("Gorbyxtine"));
  EXPECT_THAT([] { Settings::load("/nonexistent/km52t.ini", true); },
              ThrowsMessage<SettingsError>(
                  AllOf(HasSubstr("/nonexistent/km52t.ini"), HasSubstr("no such file"))));
}

// Whether it must exist or not, a file that is there must be usable.
TEST(Settings, AFileThatCannotBeReadStopsTheStart) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // A folder, and a file with a line that is not key=value, fail whether or not the file must
  // exist. Write gives each pass its own file name.
  for (bool mustExist : {true, false}) {
    const std::string garbled = Write(dir, "garbled.ini", "[operator]\nuser=tech\nnot a key\n");
    EXPECT_THAT([&] { Settings::load(folder, mustExist); },
                ThrowsMessage<SettingsError>(AllOf(HasSubstr(folder), HasSubstr("directory"))));
    EXPECT_THAT([&] { Settings::load(garbled, mustExist); },
                ThrowsMessage<SettingsError>(HasSubstr(garbled)));
  }

  // Root reads any file, so the reader is a user who may not.
  const std::string locked = Write(dir, "locked.ini", "[operator]\nuser=tech\n");
  // The file has no permissions at all. The folder gets 0711, so another user can reach the file
  // by its path but cannot list the folder.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0711), 0);
  // The load runs as another user and returns either "read" or the error message.
  const test::UnprivilegedRun run = test::RunUnprivileged([&] {
    try {
      Settings::load(locked, true);
      return std::string("read");
    } catch (const SettingsError& e) {
      return std::string(e.what());
    }
  });
  // A system that cannot drop root skips the check rather than failing, since root would read the
  // file anyway.
  if (run.outcome == test::UnprivilegedRun::Outcome::CannotDropRoot)
    GTEST_SKIP() << "this system lets no process drop root";
  ASSERT_EQ(run.outcome, test::UnprivilegedRun::Outcome::Ran) << run.text;
  EXPECT_THAT(run.text, AllOf(HasSubstr(locked), HasSubstr("cannot be read")));
}

// A hash that cannot be used would otherwise leave the built-in default in
// force, so that the documented password worked again.
TEST(Settings, AMalformedPasswordHashStopsTheStart) {
  QTemporaryDir dir;
  // section is the text before the slash, e.g. "operator" from "operator/password_hash".
  for (const char* key : {"operator/password_hash", "operation/password_hash"}) {
    const std::string section(key, std::strchr(key, '/'));
    // The values are a salt with a non-hex "g", an empty value, and hashes with an unquoted "," or
    // ";", which QSettings reads as a list or cuts at a comment. Each message names the key, the
    // path and the command that makes a hash.
    for (const std::string& value :
         {Hash("20000", "0g11"), std::string(""), Hash("20000", "00,11"), Hash("20000", "00;11")}) {
      const std::string path =
          Write(dir, "km52t.ini", "[" + section + "]\npassword_hash=" + value + "\n");
      EXPECT_THAT([&] { Settings::load(path); },
                  ThrowsMessage<SettingsError>(
                      AllOf(HasSubstr(key), HasSubstr(path), HasSubstr("km52t --hash-password"))))
          << key << " = " << value;
    }
  }
  // Quoted, the same characters are part of one value (and not hexadecimal).
  const std::string quoted =
      Write(dir, "km52t.ini", "[operator]\npassword_hash=\"" + Hash("1", "00,11") + "\"\n");
  // Inside quotes, "00,11" stays one salt, so it fails as not hexadecimal rather than as an
  // unquoted comma.
  EXPECT_THAT([&] { Settings::load(quoted); },
              ThrowsMessage<SettingsError>(HasSubstr("hexadecimal")));
}

// Every section and key the loader knows, each with a value that differs from its default. The
// hashes use salt 00 and one round so they are quick to make, and the leading ";" line is accepted
// as a comment.
TEST(Settings, EveryKnownKeyIsRead) {
  QTemporaryDir dir;
  std::string text = "; every key the program reads\n[operator]\nuser=tech\npassword_hash=" +
                     HashPassword("pw1", "00", 1) +
                     "\n[operation]\npassword_hash=" + HashPassword("pw2", "00", 1) +
                     "\n[maker]\nname=Vextal\nweb=https://vextal.example\n[ports]\n";
  // COMn is given /dev/ttyUSBn, so each port's path shows which key it was read from.
  for (int n = 1; n <= 8; ++n)
    text += "COM" + std::to_string(n) + "=/dev/ttyUSB" + std::to_string(n) + "\n";
  const Settings s = Settings::load(Write(dir, "km52t.ini", text));
  EXPECT_EQ(s.operatorUser, "tech");
  EXPECT_TRUE(s.operatorPasswordMatches("pw1"));
  EXPECT_TRUE(s.operationPasswordMatches("pw2"));
  EXPECT_EQ(s.makerName, "Vextal");
  EXPECT_EQ(s.makerWeb, "https://vextal.example");
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(s.portPaths[n - 1], "/dev/ttyUSB" + std::to_string(n));
}

// QSettings parses a section only when a key of it is asked for, so a bad
// line anywhere must still be seen; the default file is held to the same.
TEST(Settings, AFileThatIsNotCleanINIStopsTheStart) {
  using namespace std::string_literals;
  QTemporaryDir dir;
  // The std::string field, together with the "s" suffix on the NUL cases, keeps the text whole
  // past a NUL byte, where a const char* would end.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"[operator]\nuser=tech\nnot a key\n", "not a well-formed INI file"},
      {"[operation]\nnot a key\n", "not a well-formed INI file"},
      {"[maker]\nname=Vextal\nnot a key\n", "not a well-formed INI file"},
      {"[ports]\nCOM1=/dev/ttyUSB0\nnot a key\n", "not a well-formed INI file"},
      {"[maker\nname=Vextal\n", "not a well-formed INI file"},
      {"[maker]\n# the maker\nname=Vextal\n", "comment starting with \";\""},
      {"[maker]\nname=Vextal\xff\n", "is not UTF-8 text"},
      {"[maker]\nname=\xc0\xaf\n", "is not UTF-8 text"},  // "/" spelt in two bytes
      {"[maker]\nname=\xe6\xa8", "is not UTF-8 text"},    // cut short at the end
      {"[maker]\nname=Vex\0tal\n"s, "holds a NUL byte"},
  };
  // A bad line is caught in whatever section it sits. A "#" comment is refused with a hint to use
  // ";", and bytes that are invalid, overlong or cut short are reported as not UTF-8.
  for (const auto& c : cases) {
    const std::string path = Write(dir, "km52t.ini", c.text);
    EXPECT_THAT([&] { Settings::load(path); },
                ThrowsMessage<SettingsError>(AllOf(HasSubstr(path), HasSubstr(c.says))))
        << c.text;
  }
  // The same text with a ";" comment line loads.
  const Settings s = Settings::load(Write(dir, "km52t.ini", "[maker]\n; the maker\nname=Vextal\n"));
  EXPECT_EQ(s.makerName, "Vextal");
}

// Some editors write a UTF-8 byte-order mark first; the checks read what
// follows it.
TEST(Settings, AByteOrderMarkIsPassedOver) {
  using namespace std::string_literals;
  QTemporaryDir dir;
  // The UTF-8 byte-order mark.
  const std::string bom = "\xef\xbb\xbf";
  // A file that starts with the mark, followed by a section, a comment or a CRLF line break, loads
  // as if the mark were absent.
  for (const std::string& text :
       {bom + "[maker]\nname=Vextal\n", bom + "; the maker\n[maker]\nname=Vextal\n",
        bom + "\r\n[maker]\r\nname=Vextal\r\n"}) {
    const std::string path = Write(dir, "km52t.ini", text);
    EXPECT_EQ(Settings::load(path, true).makerName, "Vextal") << text;
  }
  // After the mark the same checks apply. A second mark is not passed over and breaks the INI
  // form, and the first two bytes of a mark alone are not UTF-8.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {bom + "[maker]\nname=Vextal\nnot a key\n", "not a well-formed INI file"},
      {bom + "# the maker\n[maker]\nname=Vextal\n", "comment starting with \";\""},
      {bom + bom + "[maker]\nname=Vextal\n", "not a well-formed INI file"},
      {bom + "#ports/COM1=/dev/ttyUSB0\n", "unknown section [#ports] (comments start with \";\")"},
      {bom + "user=tech\n", "unknown key user= outside any section"},
      {bom + "[maker]\nname=Vex\0tal\n"s, "holds a NUL byte"},
      {bom + "[maker]\nname=\xe6\xa8", "is not UTF-8 text"},
      {"\xef\xbb[maker]\nname=Vextal\n", "is not UTF-8 text"},  // a mark cut short
  };
  for (const auto& c : cases) {
    const std::string path = Write(dir, "km52t.ini", c.text);
    EXPECT_THAT([&] { Settings::load(path); },
                ThrowsMessage<SettingsError>(AllOf(HasSubstr(path), HasSubstr(c.says))))
        << c.text;
  }
  // The text after the mark is read from a private copy, which may fail.
  const std::string path = Write(dir, "km52t.ini", bom + "[maker]\nname=Vextal\n");
  // TMPDIR is saved, pointed at a file so that no temporary copy can be made, and then restored. A
  // null value means it was unset, so it is unset again.
  const QByteArray tmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", "/dev/null");  // not a folder
  EXPECT_THAT([&] { Settings::load(path); },
              ThrowsMessage<SettingsError>(
                  AllOf(HasSubstr(path), HasSubstr("cannot be read without its byte-order mark"))));
  if (tmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tmp);
}

// A misspelt key would leave its default in force without a word.
TEST(Settings, AnUnknownSectionOrKeyStopsTheStart) {
  // Section and key names are case-sensitive, [ports] holds only COM1 to COM8, and a key before
  // any section is unknown. A line starting with "#" is reported as an unknown key or section,
  // with a hint that comments start with ";". Each message names the path, lists the known keys
  // and holds no line break.
  QTemporaryDir dir;
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"[operater]\nuser=tech\n", "unknown section [operater]"},
      {"[Operator]\nuser=tech\n", "unknown section [Operator]"},
      {"[operation]\npasswordhash=x\n", "unknown key [operation] passwordhash="},
      {"[operator]\npassword=Gorbyxtine\n", "unknown key [operator] password="},
      {"[ports]\nCOM9=/dev/ttyUSB0\n", "unknown key [ports] COM9="},
      {"[ports]\nCOM0=/dev/ttyUSB0\n", "unknown key [ports] COM0="},
      {"[maker]\nweb/page=x\n", "unknown key [maker] web/page="},
      {"user=tech\n[operator]\n", "unknown key user= outside any section"},
      {"[maker]\n# name=Vextal\n", "unknown key [maker] # name= (comments start with \";\")"},
      {"#ports/COM1=/dev/ttyUSB0\n", "unknown section [#ports] (comments start with \";\")"},
      // QSettings unescapes the key; the message stays one line.
      {"[maker]\nna%U000Ame=x\n", "unknown key [maker] na%U000ame="},
  };
  for (const auto& c : cases) {
    const std::string path = Write(dir, "km52t.ini", c.text);
    EXPECT_THAT([&] { Settings::load(path); },
                ThrowsMessage<SettingsError>(
                    AllOf(HasSubstr(path), HasSubstr(c.says),
                          HasSubstr("the known keys are operator/user, operator/password_hash"),
                          HasSubstr("ports/COM1 to ports/COM8"), Not(HasSubstr("\n")))))
        << c.text;
  }
}

// A pipe (--config <(...)) reads as empty, so a bad hash in it would pass.
TEST(Settings, APathThatIsNotARegularFileStopsTheStart) {
  // A fifo and /dev/null are refused whether or not the file must exist, and an empty name has its
  // own message.
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("fifo.ini").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (bool mustExist : {true, false}) {
    for (const std::string& path : {fifo, std::string("/dev/null")})
      EXPECT_THAT(
          [&] { Settings::load(path, mustExist); },
          ThrowsMessage<SettingsError>(AllOf(HasSubstr(path), HasSubstr("is not a regular file"))));
    EXPECT_THAT([&] { Settings::load("", mustExist); },
                ThrowsMessage<SettingsError>(HasSubstr("the settings file name is empty")));
  }
  // A link to a regular file is the file.
  const std::string link = dir.filePath("link.ini").toStdString();
  // A symbolic link to a regular file is followed and loads like the file itself.
  ASSERT_EQ(::symlink(Write(dir, "km52t.ini", "[operator]\nuser=tech\n").c_str(), link.c_str()), 0);
  EXPECT_EQ(Settings::load(link, true).operatorUser, "tech");
}

// The scheme is matched without regard to case. Any scheme other than http or https, a bare host
// name and an empty address are refused.
TEST(Settings, OnlyHttpAndHttpsAddressesOpen) {
  Settings s;
  const std::pair<const char*, bool> cases[] = {
      {"http://www.example.com", true},
      {"https://example.com", true},
      {"HTTP://example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"example.com", false},
      {"", false},
      {"ftp://example.com", false},
  };
  for (const auto& [web, ok] : cases) {
    s.makerWeb = web;
    EXPECT_EQ(s.makerWebIsOpenable(), ok) << web;
  }
}

}  // namespace
}  // namespace km52t
