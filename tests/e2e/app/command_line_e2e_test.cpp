// km52t run as a user runs it, with no display at all: help and the start-up
// errors must reach the terminal instead of ending in Qt's abort.

#include <gmock/gmock.h>
#include <sys/resource.h>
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

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct Outcome {
  QProcess::ExitStatus status;
  int code;
  std::string out, err;
};

// Each run has a settings folder of its own (never the developer's
// ~/.config), no display and none of Qt's message settings unless a case
// gives them.
class CommandLineE2E : public ::testing::Test {
 protected:
  // env holds NAME=VALUE to set, or NAME alone to unset.
  void start(QProcess& p, const QStringList& args, const QStringList& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                          "XDG_SESSION_TYPE", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_DEBUG_PLUGINS",
                          "QT_LOGGING_RULES", "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS"})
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
    // Where Qt aborts, as a case may want, it leaves no core file behind.
    p.setChildProcessModifier([] {
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
    });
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

  // Status 2 and km52t's line last, after what Qt said; returns what Qt said.
  static std::string expectQtThenLine(const Outcome& r, const std::string& line,
                                      const std::string& what) {
    EXPECT_EQ(r.status, QProcess::NormalExit) << what;
    EXPECT_EQ(r.code, 2) << what;
    EXPECT_THAT(r.err, EndsWith("\nkm52t: " + line + "\n")) << what;
    const size_t own = r.err.find("km52t: ");
    EXPECT_EQ(own, r.err.rfind("km52t: ")) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
    return r.err.substr(0, own);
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

// What the loader says of the library the unloadable plugin needs; the
// system's messages are English under C.UTF-8.
const std::string kLoaderSays = std::string(UNREACHABLE_LIBRARY) +
                                ": cannot open shared object file: No such file or directory";
const QString kEnglish = QStringLiteral("LC_ALL=C.UTF-8");

// The commonest reason why no window opens: a library the platform plugin
// needs is missing, which Qt tells only under QT_DEBUG_PLUGINS.
TEST_F(CommandLineE2E, APluginThatCannotBeLoadedIsOneLineWithTheLoadersReason) {
  const QString folder = QStringLiteral(UNLOADABLE_PLATFORM_DIR);
  const struct {
    QStringList args, env;
  } cases[] = {
      {{"-platform", "km52t-unloadable"}, {"QT_QPA_PLATFORM_PLUGIN_PATH=" + folder}},
      {{"-platformpluginpath", folder, "-platform", "km52t-unloadable"}, {}},
      {{}, {"QT_QPA_PLATFORM_PLUGIN_PATH=" + folder, "QT_QPA_PLATFORM=km52t-unloadable"}},
  };
  for (const auto& c : cases)
    expectOneLine(km52t(c.args, c.env + QStringList{kEnglish}),
                  "cannot open a window: the platform plugin \"km52t-unloadable\" cannot be "
                  "loaded: " +
                      kLoaderSays + "\n",
                  (c.env + c.args).join(' ').toStdString());
}

// Where km52t cannot tell why a plugin did not start, Qt's own words stay.
TEST_F(CommandLineE2E, APluginThatCannotStartForAReasonQtDoesNotGiveKeepsWhatWasSaid) {
  const Outcome r = km52t({"-platform", "km52t-unstartable"},
                          {"QT_QPA_PLATFORM_PLUGIN_PATH=" UNSTARTABLE_PLATFORM_DIR});
  const std::string qt = expectQtThenLine(
      r, "cannot open a window: the platform plugin \"km52t-unstartable\" cannot start", "");
  EXPECT_THAT(qt, StartsWith("km52t-unstartable: this platform has no screen\n"));
  EXPECT_THAT(qt, HasSubstr("Could not load the Qt platform plugin \"km52t-unstartable\""));
}

// Messages the user asked Qt for are printed; the line still ends them.
TEST_F(CommandLineE2E, QtsMessagesAskedForComeBeforeTheLine) {
  const struct {
    QStringList args, env;
    std::string line, qtSays;
  } cases[] = {
      {{},
       {"QT_LOGGING_RULES=qt.qpa.*=true"},
       "cannot open a window: DISPLAY is not set",
       "qt.qpa.xcb: could not connect to display"},
      {{"-platform", "km52t-unloadable"},
       {"QT_DEBUG_PLUGINS=1", "QT_QPA_PLATFORM_PLUGIN_PATH=" UNLOADABLE_PLATFORM_DIR, kEnglish},
       "cannot open a window: the platform plugin \"km52t-unloadable\" cannot be loaded: " +
           kLoaderSays,
       UNLOADABLE_PLATFORM_DIR},
  };
  for (const auto& c : cases) {
    const std::string what = (c.env + c.args).join(' ').toStdString();
    EXPECT_THAT(expectQtThenLine(km52t(c.args, c.env), c.line, what), HasSubstr(c.qtSays)) << what;
  }
}

// Qt decides that a warning ends the program once the handler has taken it;
// one held back would end it without a word.
TEST_F(CommandLineE2E, FatalWarningsAbortWithQtsOwnWords) {
  const struct {
    QStringList args;
    std::string qtSays;
  } cases[] = {
      {{}, "qt.qpa.xcb: could not connect to display"},
      {{"-platform", "bogus"}, "Could not find the Qt platform plugin \"bogus\""},
  };
  for (const auto& c : cases) {
    const Outcome r = km52t(c.args, {"QT_FATAL_WARNINGS=1"});
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(r.status, QProcess::CrashExit) << what;
    EXPECT_THAT(r.err, HasSubstr(c.qtSays)) << what;
    EXPECT_THAT(r.err, Not(HasSubstr("km52t: "))) << what;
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
// what Qt said while it started is still told. Qt's own runtime folder then
// stands in the temporary folder, here the case's own.
TEST_F(CommandLineE2E, OffscreenAndMinimalStartWithoutADisplay) {
  for (const char* platform : {"offscreen", "minimal"}) {
    QProcess p;
    start(p,
          {"-platform", platform, "-title", "KM52T", "-name", "km52t", "-geometry", "640x480+0+0"},
          {"XDG_RUNTIME_DIR", "TMPDIR=" + home.path()});
    QByteArray err;
    QDeadlineTimer deadline(4000);
    while (!err.contains("XDG_RUNTIME_DIR not set") && !deadline.hasExpired() &&
           p.state() != QProcess::NotRunning) {
      p.waitForReadyRead(100);
      err += p.readAllStandardError();
    }
    EXPECT_THAT(err.toStdString(), HasSubstr("QStandardPaths: XDG_RUNTIME_DIR not set"))
        << platform;
    EXPECT_THAT(err.toStdString(), HasSubstr("defaulting to '" + home.path().toStdString() + "/"))
        << platform;
    EXPECT_EQ(p.state(), QProcess::Running) << platform << ": " << err.toStdString();
    p.kill();
    p.waitForFinished(5000);
  }
}

}  // namespace
}  // namespace km52t
