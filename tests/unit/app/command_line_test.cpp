/*
 * Checks PlanStart, which turns the command line and a default settings path into a StartPlan:
 * run, hash a password, or exit with a given output, error and status. The fixture puts the
 * program path in front of each argument list and writes numbered temporary INI files. The cases
 * cover help, usage errors, settings and port overrides, and the rules for the default file. They
 * also check that Qt's own options pass through untouched and are listed only under --help-all.
 */
#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/command_line.h"
#include "app/toolkit_options.h"

namespace km52t {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Action = StartPlan::Action;

class CommandLine : public ::testing::Test {
 protected:
  // PlanStart takes a full argv, so the program path is put first, as argv[0] would be.
  StartPlan plan(QStringList args) {
    args.prepend(QStringLiteral("/usr/bin/km52t"));
    return PlanStart(args, defaultConfig);
  }
  std::string file(const std::string& text) {
    // A counter names the files 1.ini, 2.ini and so on, so each file written in a test keeps its
    // own content.
    const std::string path = dir.filePath(QStringLiteral("%1.ini").arg(++files_)).toStdString();
    std::ofstream(path) << text;
    return path;
  }

  QTemporaryDir dir;
  // A path that cannot exist, so by default there is no settings file and the built-in settings
  // apply.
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
  // Every case must end with status 2 and one error line naming the bad part, with nothing on
  // standard output.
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
      {{"--config", ""}, "the settings file name is empty"},
      {{"--config", "/dev/null"}, "/dev/null: is not a regular file"},
      {{"-title"}, "title"},
      {{"-fontengine", "freetype"}, "fontengine"},
      // Qt would pass over these and open no offscreen window.
      {{"-platform=offscreen"},
       "-platform takes its value as the next argument (-platform offscreen), not "
       "-platform=offscreen"},
      {{"--qwindowtitle=KM52T"}, "not --qwindowtitle=KM52T"},
  };
  for (const auto& c : cases) {
    const StartPlan p = plan(c.args);
    // The joined arguments label each failure, for instance "--port /dev/ttyUSB0".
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
  // The file gives COM1 and the command line gives COM2; COM3 is in neither, so it keeps its
  // default, /dev/ttyS2, as checked below.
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
  // With the default file missing, the built-in operator password must still match.
  EXPECT_TRUE(p.settings.operatorPasswordMatches("Gorbyxtine"));

  // Once there, it is held to the rules of --config.
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {file("[operator]\npassword_hash=pbkdf2-sha256$20000$00$zz\n"), "operator/password_hash"},
      {file("[operater]\nuser=tech\n"), "unknown section [operater]"},
      {file("[maker]\nname=Vextal\nnot a key\n"), "not a well-formed INI file"},
      {dir.path().toStdString(), "is a directory"},
  };
  for (const auto& c : cases) {
    // Each case replaces the default path, so the error comes from the default file rather than
    // from --config, and it must name that path.
    defaultConfig = c.path;
    p = plan({});
    EXPECT_EQ(p.action, Action::Exit) << c.path;
    EXPECT_EQ(p.exitCode, 2) << c.path;
    EXPECT_THAT(p.error, HasSubstr(c.says));
    EXPECT_THAT(p.error, HasSubstr(c.path));
  }
}

TEST_F(CommandLine, HashPasswordNeedsNoSettings) {
  // Hashing is planned even when --config names a missing file.
  EXPECT_EQ(plan({"--hash-password"}).action, Action::HashPassword);
  EXPECT_EQ(plan({"--config", "/nonexistent/named.ini", "--hash-password"}).action,
            Action::HashPassword);
}

// Qt reads its own options from the same command line: QGuiApplication's,
// QApplication's, the xcb plugin's and -testability, each as documented.
const struct {
  const char* name;
  bool takesValue;
} kDocumentedToolkitOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true},
    {"reverse", false},      {"session", true},
    {"display", true},       {"geometry", true},
    {"style", true},         {"stylesheet", true},
    {"widgetcount", false},  {"name", true},
    {"title", true},         {"icon", true},
    {"visual", true},        {"nograb", false},
    {"dograb", false},       {"testability", false},
};

TEST_F(CommandLine, TheToolkitsOwnOptionsAreLeftToIt) {
  for (const auto& o : kDocumentedToolkitOptions) {
    // A value taken for a switch would be an unexpected argument; a switch
    // taken for an option with a value would lack it.
    QStringList args{QStringLiteral("-") + QString::fromLatin1(o.name)};
    if (o.takesValue) args << QStringLiteral("X");
    const StartPlan p = plan(args);
    EXPECT_EQ(p.action, Action::Run) << o.name << ": " << p.error;
  }
  // ToolkitOptions must list as many entries as the table, so an option added to only one of them
  // fails here.
  EXPECT_EQ(ToolkitOptions().size(), std::size(kDocumentedToolkitOptions)) << "no more than these";
  // The name=value form is accepted for style, stylesheet and qmljsdebugger, as is a double dash
  // before qwindowtitle with its value apart; the joined forms of -platform and --qwindowtitle
  // were rejected in the usage errors.
  EXPECT_EQ(plan({"-style=fusion", "-stylesheet=km52t.qss", "-qmljsdebugger=port:3768",
                  "--qwindowtitle", "KM52T", "--port", "COM1=/dev/ttyUSB0"})
                .action,
            Action::Run);

  // A repeated option keeps its last value.
  EXPECT_EQ(plan({"-display", ":2", "-display", ":3"}).displayOption, ":3")
      << "the last one holds, as in Qt";
}

TEST_F(CommandLine, HelpAllListsTheToolkitsOptionsAfterTheProgramsOwn) {
  const StartPlan all = plan({"--help-all"});
  EXPECT_EQ(all.action, Action::Exit);
  EXPECT_EQ(all.exitCode, 0);
  const std::size_t own = all.output.find("--hash-password");
  const std::size_t toolkit = all.output.find("Qt's options");
  ASSERT_NE(own, std::string::npos);
  ASSERT_NE(toolkit, std::string::npos);
  EXPECT_LT(own, toolkit);
  for (const auto& o : kDocumentedToolkitOptions) {
    // Each option must sit on its own indented line, followed by " <" when it takes a value; for
    // platform that is "\n  -platform <".
    const std::string line = std::string("\n  -") + o.name + (o.takesValue ? " <" : " ");
    EXPECT_THAT(all.output.substr(toolkit), HasSubstr(line)) << o.name;
  }
  // Plain --help leaves the toolkit section out.
  EXPECT_THAT(plan({"--help"}).output, Not(HasSubstr("Qt's options")));
}

}  // namespace
}  // namespace km52t
