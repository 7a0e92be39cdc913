// km52t run as a user runs it, with no display at all: help and the start-up
// errors must reach the terminal instead of ending in Qt's abort.

#include <gmock/gmock.h>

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

Outcome km52t(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(v));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(KM52T_PATH), args);
  EXPECT_TRUE(p.waitForFinished(10000));
  return {p.exitStatus(), p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

TEST(CommandLineE2E, HelpWithoutADisplay) {
  const Outcome r = km52t({QStringLiteral("--help")});
  EXPECT_EQ(r.status, QProcess::NormalExit);
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: km52t"));
  EXPECT_THAT(r.out, HasSubstr("--port"));
  EXPECT_EQ(r.err, "");
}

TEST(CommandLineE2E, ASettingsFileThatCannotBeUsedIsOneLineAndStatusTwo) {
  QTemporaryDir dir;
  const QString badHash = dir.filePath(QStringLiteral("bad-hash.ini"));
  {
    QFile f(badHash);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[operation]\npassword_hash=731562\n");
  }
  const struct {
    QStringList args;
    std::string says;
  } cases[] = {
      {{"--config", dir.filePath("missing.ini")}, dir.filePath("missing.ini").toStdString()},
      {{"--config", dir.path()}, dir.path().toStdString()},
      {{"--config", badHash}, "operation/password_hash"},
      {{"--port", "COM0=/dev/ttyUSB0"}, "COM0"},
      {{"--unknown"}, "unknown"},
  };
  for (const auto& c : cases) {
    const Outcome r = km52t(c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(r.status, QProcess::NormalExit) << what;
    EXPECT_EQ(r.code, 2) << what;
    EXPECT_THAT(r.err, StartsWith("km52t: ")) << what;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
}

}  // namespace
}  // namespace km52t
