// km52t run as a user runs it, with no display at all: help and the start-up
// errors must reach the terminal instead of ending in Qt's abort.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace km52t {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  QProcess::ExitStatus status;
  int code;
  std::string out, err;
};

// Each run has a settings folder of its own (never the developer's
// ~/.config) and no display unless a case gives one.
class CommandLineE2E : public ::testing::Test {
 protected:
  Outcome km52t(const QStringList& args, const QStringList& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
      e.remove(QString::fromLatin1(v));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (const QString& assignment : env)
      e.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(KM52T_PATH), args);
    EXPECT_TRUE(p.waitForFinished(10000));
    return {p.exitStatus(), p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }

  QString write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }

  // Status 2 and one line, km52t's own: nothing of Qt's comes with it.
  static void expectOneLine(const Outcome& r, const std::string& says, const std::string& what) {
    EXPECT_EQ(r.status, QProcess::NormalExit) << what;
    EXPECT_EQ(r.code, 2) << what;
    EXPECT_THAT(r.err, StartsWith("km52t: ")) << what;
    EXPECT_THAT(r.err, HasSubstr(says)) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << what;
  }

  QTemporaryDir home;
};

TEST_F(CommandLineE2E, HelpWithoutADisplay) {
  const Outcome r = km52t({QStringLiteral("--help")});
  EXPECT_EQ(r.status, QProcess::NormalExit);
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: km52t"));
  EXPECT_THAT(r.out, HasSubstr("--port"));
  EXPECT_EQ(r.err, "");
}

TEST_F(CommandLineE2E, ASettingsFileThatCannotBeUsedIsOneLineAndStatusTwo) {
  const QString badHash =
      write(home.filePath(QStringLiteral("bad-hash.ini")), "[operation]\npassword_hash=731562\n");
  const QString list = write(home.filePath(QStringLiteral("list.ini")), "[operator]\nuser=op,x\n");
  const QString fifo = home.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const struct {
    QStringList args;
    std::string says;
  } cases[] = {
      {{"--config", home.filePath("missing.ini")}, home.filePath("missing.ini").toStdString()},
      {{"--config", home.path()}, home.path().toStdString()},
      {{"--config", badHash}, "operation/password_hash"},
      {{"--config", fifo}, "is not a regular file"},
      {{"--config", list}, "operator/user holds an unquoted \",\"; put the value in double quotes"},
      {{"--config", ""}, "the settings file name is empty"},
      {{"--port", "COM0=/dev/ttyUSB0"}, "COM0"},
      {{"--unknown"}, "unknown"},
  };
  for (const auto& c : cases) expectOneLine(km52t(c.args), c.says, c.args.join(' ').toStdString());
}

TEST_F(CommandLineE2E, TheDefaultSettingsFileIsHeldToTheSameRules) {
  const QString file =
      write(home.filePath(QStringLiteral("km52t/km52t.ini")), "[operator]\npasswordhash=x\n");
  expectOneLine(km52t({}), file.toStdString() + ": unknown key [operator] passwordhash=", "");
}

TEST_F(CommandLineE2E, WithoutADisplayOneLineNamesTheVariable) {
  const struct {
    QStringList args, env;
    const char* says;
  } cases[] = {
      {{}, {}, "DISPLAY is not set"},
      {{"-title", "KM52T"},
       {"DISPLAY=unix:" + QString::number(5000 + ::getpid() % 1000)},
       "(DISPLAY) cannot be reached"},
      {{}, {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-7"}, "(WAYLAND_DISPLAY)"},
      {{"-platform", "xcb"}, {"QT_QPA_PLATFORM=offscreen"}, "DISPLAY is not set"},
  };
  for (const auto& c : cases)
    expectOneLine(km52t(c.args, c.env), c.says, (c.env + c.args).join(' ').toStdString());
}

}  // namespace
}  // namespace km52t
