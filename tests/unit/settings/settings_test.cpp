#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "shared/password_hash.h"
#include "shared/settings.h"

namespace km52t {
namespace {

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

TEST(PasswordHash, MalformedHashesMatchNothing) {
  for (const char* bad : {"", "secret", "pbkdf2-sha256$x$00$00", "md5$1$00$00",
                          "pbkdf2-sha256$20000$$", "pbkdf2-sha256$0$0011$0011"}) {
    EXPECT_FALSE(VerifyPassword("", bad)) << bad;
    EXPECT_FALSE(VerifyPassword("secret", bad)) << bad;
  }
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

TEST(Settings, MissingFileGivesDefaults) {
  const Settings s = Settings::load("/nonexistent/km52t.ini");
  EXPECT_EQ(s.operatorUser, "opr.vextal.q");
  EXPECT_TRUE(s.operatorPasswordMatches("Gorbyxtine"));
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
