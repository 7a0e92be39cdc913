// km52t run as a user runs it, with no display at all: help and the start-up
// errors must reach the terminal instead of ending in Qt's abort.

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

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
  // env holds NAME=VALUE to set, or NAME alone to unset.
  void start(QProcess& p, const QStringList& args, const QStringList& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
      e.remove(QString::fromLatin1(v));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (const QString& assignment : env) {
      if (assignment.contains(u'='))
        e.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
      else
        e.remove(assignment);
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(KM52T_PATH), args);
  }

  Outcome km52t(const QStringList& args, const QStringList& env = {}) {
    QProcess p;
    start(p, args, env);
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

// Qt's own verdict on its platform, in one line.
TEST_F(CommandLineE2E, WithoutADisplayOneLineNamesTheVariable) {
  const QString nowhere = "unix:" + QString::number(5000 + ::getpid() % 1000);
  const struct {
    QStringList args, env;
    std::string says;
  } cases[] = {
      {{}, {}, "cannot open a window: DISPLAY is not set\n"},
      {{"-title", "KM52T", "-name", "km52t", "-geometry", "640x480"},
       {"DISPLAY=" + nowhere},
       "the X display " + nowhere.toStdString() + " (DISPLAY) cannot be reached"},
      {{"-display", nowhere}, {}, "(-display) cannot be reached"},
      {{"-platform", "xcb"}, {"QT_QPA_PLATFORM=offscreen"}, "DISPLAY is not set"},
  };
  for (const auto& c : cases)
    expectOneLine(km52t(c.args, c.env), c.says, (c.env + c.args).join(' ').toStdString());
}

TEST_F(CommandLineE2E, APlatformThatIsNotInstalledIsOneLineNamingTheInstalledOnes) {
  const struct {
    QStringList args, env;
  } cases[] = {
      {{"-platform", "bogus"}, {}},
      {{}, {"QT_QPA_PLATFORM=bogus"}},
      {{"-platform", "bogus"}, {"QT_QPA_PLATFORM=offscreen"}},
  };
  for (const auto& c : cases) {
    const Outcome r = km52t(c.args, c.env);
    const std::string what = (c.env + c.args).join(' ').toStdString();
    expectOneLine(r, "cannot open a window: the platform plugin \"bogus\" is not installed; ",
                  what);
    EXPECT_THAT(r.err, HasSubstr("; the installed platform plugins are ")) << what;
    EXPECT_THAT(r.err, HasSubstr("offscreen")) << what;
  }
}

bool WaylandPluginInstalled() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms"));
  return !platforms.entryList({QStringLiteral("*wayland*")}, QDir::Files).isEmpty();
}

// In a Wayland session Qt tries its Wayland plugin first, then xcb.
TEST_F(CommandLineE2E, AWaylandCompositorWithoutTheWaylandPluginIsOneLine) {
  if (WaylandPluginInstalled()) GTEST_SKIP() << "the Wayland plugin is installed here";
  // A compositor's socket that answers.
  const QString socketPath = home.filePath(QStringLiteral("wayland-0"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.toLocal8Bit().constData(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  expectOneLine(km52t({}, {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"}),
                "cannot open a window: the platform plugin \"wayland\" is not installed; DISPLAY "
                "is not set; the installed platform plugins are ",
                "");
  ::close(fd);
}

// Platforms that need no display start as before, with Qt's options, and
// what Qt said while it started is still told.
TEST_F(CommandLineE2E, OffscreenAndMinimalStartWithoutADisplay) {
  for (const char* platform : {"offscreen", "minimal"}) {
    QProcess p;
    start(p,
          {"-platform", platform, "-title", "KM52T", "-name", "km52t", "-geometry", "640x480+0+0"},
          {"XDG_RUNTIME_DIR"});
    QByteArray err;
    QDeadlineTimer deadline(4000);
    while (!err.contains("XDG_RUNTIME_DIR not set") && !deadline.hasExpired() &&
           p.state() != QProcess::NotRunning) {
      p.waitForReadyRead(100);
      err += p.readAllStandardError();
    }
    EXPECT_THAT(err.toStdString(), HasSubstr("QStandardPaths: XDG_RUNTIME_DIR not set"))
        << platform;
    EXPECT_EQ(p.state(), QProcess::Running) << platform << ": " << err.toStdString();
    p.kill();
    p.waitForFinished(5000);
  }
}

}  // namespace
}  // namespace km52t
