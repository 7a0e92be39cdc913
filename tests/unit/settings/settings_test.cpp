#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "shared/password_hash.h"
#include "shared/settings.h"

namespace km52t {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A new file each time: QSettings may keep what it read of a path.
std::string Write(const QTemporaryDir& dir, const std::string& name, const std::string& text) {
  static int count = 0;
  const std::string path =
      dir.filePath(QString::number(++count) + "-" + QString::fromStdString(name)).toStdString();
  std::ofstream(path) << text;
  return path;
}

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

TEST(PasswordHash, FreshSaltsDifferAndStillVerify) {
  const std::string a = HashPassword("secret");
  const std::string b = HashPassword("secret");
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword("secret", a));
  EXPECT_TRUE(VerifyPassword("secret", b));
  EXPECT_FALSE(VerifyPassword("Secret", a));
  EXPECT_EQ(a.find("secret"), std::string::npos);
}

const std::string kKey(64, 'a');

// Each is malformed in one way; none may match, and each must have a reason.
const char* const kMalformedHashes[] = {
    "",
    "secret",
    "md5$1$00$00",
    "pbkdf2-sha256$20000$$",
    "pbkdf2-sha256$20000$0011$0011",  // a hash of 2 bytes
    "pbkdf2-sha256$x$0011$",
    "pbkdf2-sha256$0$0011$",
    "pbkdf2-sha256$1000001$0011$",
    "pbkdf2-sha256$+20000$0011$",
    "pbkdf2-sha256$ 20000$0011$",
    "pbkdf2-sha256$20000$0g11$",  // not hex: fromHex would skip the "g"
    "pbkdf2-sha256$20000$00 11$",
    "pbkdf2-sha256$20000$001$",  // half a byte
    "pbkdf2-sha256$20000$0011$zz",
    "pbkdf2-sha256$20000$0011$$",
};

TEST(PasswordHash, MalformedHashesMatchNothingAndSayWhy) {
  for (std::string bad : kMalformedHashes) {
    // The hash part is filled in where a case leaves it empty.
    if (!bad.empty() && bad.back() == '$' && bad.find("$$") == std::string::npos) bad += kKey;
    EXPECT_FALSE(VerifyPassword("", bad)) << bad;
    EXPECT_FALSE(VerifyPassword("secret", bad)) << bad;
    EXPECT_TRUE(HashTextProblem(bad).has_value()) << bad;
  }
  const std::string good = HashPassword("secret", "0011", 10);
  EXPECT_EQ(HashTextProblem(good), std::nullopt);
  EXPECT_EQ(HashTextProblem(Settings().operatorPasswordHash), std::nullopt);
  EXPECT_EQ(HashTextProblem(Settings().operationPasswordHash), std::nullopt);
  EXPECT_EQ(HashTextProblem(HashPassword("secret")), std::nullopt);
  // Upper-case digits are hexadecimal too.
  const std::string upper =
      "pbkdf2-sha256$10$0011$" +
      QString::fromStdString(good.substr(good.rfind('$') + 1)).toUpper().toStdString();
  EXPECT_TRUE(VerifyPassword("secret", upper));
}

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

TEST(Settings, ValuesWithCommasReadOnlyWhenQuoted) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("km52t.ini").toStdString();
  {
    std::ofstream f(path);
    f << "[operator]\nuser=a,b\n[maker]\nname=\"Vextal Co., Ltd.\"\nweb=http://a.example,b\n";
  }
  const Settings s = Settings::load(path);
  EXPECT_EQ(s.operatorUser, "opr.vextal.q") << "an unquoted list keeps the default";
  EXPECT_EQ(s.makerName, "Vextal Co., Ltd.");
  EXPECT_EQ(s.makerWeb, Settings().makerWeb);
}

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
  for (bool mustExist : {true, false}) {
    const std::string garbled = Write(dir, "garbled.ini", "[operator]\nuser=tech\nnot a key\n");
    EXPECT_THAT([&] { Settings::load(folder, mustExist); },
                ThrowsMessage<SettingsError>(AllOf(HasSubstr(folder), HasSubstr("directory"))));
    EXPECT_THAT([&] { Settings::load(garbled, mustExist); },
                ThrowsMessage<SettingsError>(HasSubstr(garbled)));
  }
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  const std::string locked = Write(dir, "locked.ini", "[operator]\nuser=tech\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_THAT([&] { Settings::load(locked, true); },
              ThrowsMessage<SettingsError>(AllOf(HasSubstr(locked), HasSubstr("cannot be read"))));
}

// A hash that cannot be used would otherwise leave the built-in default in
// force, so that the documented password worked again.
TEST(Settings, AMalformedPasswordHashStopsTheStart) {
  QTemporaryDir dir;
  for (const char* key : {"operator/password_hash", "operation/password_hash"}) {
    const std::string section(key, std::strchr(key, '/'));
    for (const std::string value :
         {std::string("pbkdf2-sha256$20000$0g11$") + kKey, std::string(""),
          "pbkdf2-sha256$20000$00,11$" + kKey, "pbkdf2-sha256$20000$00;11$" + kKey}) {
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
      Write(dir, "km52t.ini", "[operator]\npassword_hash=\"pbkdf2-sha256$1$00,11$" + kKey + "\"\n");
  EXPECT_THAT([&] { Settings::load(quoted); },
              ThrowsMessage<SettingsError>(HasSubstr("hexadecimal")));
}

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
