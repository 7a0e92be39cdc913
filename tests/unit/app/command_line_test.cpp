#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/command_line.h"

namespace km52t {
namespace {

using ::testing::HasSubstr;
using Action = StartPlan::Action;

class CommandLine : public ::testing::Test {
 protected:
  StartPlan plan(QStringList args) {
    args.prepend(QStringLiteral("/usr/bin/km52t"));
    return PlanStart(args, defaultConfig);
  }
  std::string file(const std::string& text) {
    const std::string path = dir.filePath(QStringLiteral("%1.ini").arg(++files_)).toStdString();
    std::ofstream(path) << text;
    return path;
  }

  QTemporaryDir dir;
  std::string defaultConfig = "/nonexistent/km52t.ini";

 private:
  int files_ = 0;
};

TEST_F(CommandLine, HelpIsPrintedWithoutAnyWindow) {
  for (const char* help : {"--help", "-h"}) {
    const StartPlan p = plan({QString::fromLatin1(help)});
    EXPECT_EQ(p.action, Action::Exit);
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_THAT(p.output, HasSubstr("Usage: km52t"));
    EXPECT_THAT(p.output, HasSubstr("--config"));
    EXPECT_THAT(p.output, HasSubstr("--hash-password"));
    EXPECT_EQ(p.error, "");
  }
}

TEST_F(CommandLine, UsageErrorsEndWithStatusTwoAndOneLine) {
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "bogus"},
      {{"--config"}, "--config"},
      {{"--port", "COM9=/dev/ttyUSB0"}, "COM9=/dev/ttyUSB0"},
      {{"--port", "/dev/ttyUSB0"}, "COMn=PATH"},
      {{"settings.ini"}, "settings.ini"},
      {{"--config", "/nonexistent/named.ini"}, "/nonexistent/named.ini"},
  };
  for (const auto& c : cases) {
    const StartPlan p = plan(c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(p.action, Action::Exit) << what;
    EXPECT_EQ(p.exitCode, 2) << what;
    EXPECT_THAT(p.error, HasSubstr(c.says)) << what;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << what;
    EXPECT_EQ(p.output, "") << what;
  }
}

TEST_F(CommandLine, SettingsAndPortsAreReadBeforeTheWindows) {
  const std::string config = file("[operator]\nuser=tech\n[ports]\nCOM1=/dev/ttyACM0\n");
  StartPlan p = plan({"--config", QString::fromStdString(config), "--port", "COM2=/dev/ttyUSB1"});
  ASSERT_EQ(p.action, Action::Run) << p.error;
  EXPECT_EQ(p.settings.operatorUser, "tech");
  EXPECT_EQ(p.ports.path(1), "/dev/ttyACM0");
  EXPECT_EQ(p.ports.path(2), "/dev/ttyUSB1");
  EXPECT_EQ(p.ports.path(3), "/dev/ttyS2");

  // The command line overrides the file.
  p = plan({"--config", QString::fromStdString(config), "--port", "COM1=/dev/ttyUSB0"});
  EXPECT_EQ(p.ports.path(1), "/dev/ttyUSB0");
}

TEST_F(CommandLine, TheDefaultFileMayBeMissingButMustBeUsable) {
  StartPlan p = plan({});
  ASSERT_EQ(p.action, Action::Run) << p.error;
  EXPECT_TRUE(p.settings.operatorPasswordMatches("Gorbyxtine"));

  defaultConfig = file("[operator]\npassword_hash=pbkdf2-sha256$20000$00$zz\n");
  p = plan({});
  EXPECT_EQ(p.action, Action::Exit);
  EXPECT_EQ(p.exitCode, 2);
  EXPECT_THAT(p.error, HasSubstr("operator/password_hash"));
  EXPECT_THAT(p.error, HasSubstr(defaultConfig));
}

TEST_F(CommandLine, HashPasswordNeedsNoSettings) {
  EXPECT_EQ(plan({"--hash-password"}).action, Action::HashPassword);
  EXPECT_EQ(plan({"--config", "/nonexistent/named.ini", "--hash-password"}).action,
            Action::HashPassword);
}

// QApplication reads its own options from the same command line.
TEST_F(CommandLine, TheToolkitsOwnOptionsAreLeftToIt) {
  const StartPlan p = plan({"-platform", "offscreen", "-style", "fusion", "-reverse"});
  EXPECT_EQ(p.action, Action::Run) << p.error;
}

}  // namespace
}  // namespace km52t
