// The operator login with a password from a settings file, calibration
// frames to km52t-sim, and the web links, on a real line in real time.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "sim_detect_fixture.h"
#include "support/planted_folder.h"
#include "support/recording_opener.h"

namespace km52t {
namespace {

using test::RecordingOpener;

// The hash km52t prints for a password typed on its standard input.
std::string HashFromTheProgram(const QByteArray& password) {
  // Returns an empty string when km52t does not start within 3 s, does not finish within 5 s or
  // exits with a non-zero status, so callers check for empty before using the hash.
  QProcess p;
  p.start(QStringLiteral(KM52T_PATH), {QStringLiteral("--hash-password")});
  if (!p.waitForStarted(3000)) return {};
  p.write(password + "\n");
  // The password goes in as one line, and closing the write channel then ends km52t's input.
  p.closeWriteChannel();
  if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().trimmed().toStdString();
}

// Adds a planted folder for the settings file and a way to collect what km52t-sim prints to the
// simulator fixture.
class CalibE2E : public SimDetectE2E {
 protected:
  // A settings file as the user writes it, read as the program reads it.
  Settings settingsFile(const std::string& hash) {
    // The maker's name and web address written here are what the second test checks the About
    // window and the picture links against.
    const QString path = QString::fromStdString(dir.file("km52t.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[operator]\nuser=technician\npassword_hash=");
    f.write(hash.c_str());
    f.write("\n[maker]\nname=Example Instruments\nweb=https://maker.example.org\n");
    f.close();
    return Settings::load(path.toStdString());
  }

  // Lines km52t-sim printed, until `count` have come.
  std::vector<std::string> simLines(std::size_t count, int deadlineMs) {
    std::vector<std::string> lines;
    // Each poll drains every line already waiting, as readLine(0) gives an empty string when none
    // is left; all are kept, so the result may hold more than count, or fewer if the deadline
    // passes first.
    waitFor(
        [&] {
          for (std::string l = sim->readLine(0); !l.empty(); l = sim->readLine(0))
            lines.push_back(l);
          return lines.size() >= count;
        },
        deadlineMs);
    return lines;
  }

  test::PlantedFolder dir{"calib_e2e_tests-"};
};

TEST_F(CalibE2E, LoginFromTheSettingsFileThenFramesReachTheModule) {
  const std::string hash = HashFromTheProgram("Kalib 2026!");
  ASSERT_FALSE(hash.empty());
  sim = std::make_unique<sim::e2e::SimProcess>(
      std::vector<std::string>{"--model", "T6534K", "--address", "1", "--baud", "9600"});
  ASSERT_FALSE(sim->path().empty());
  startProgram(sim->path(), settingsFile(hash));
  ok("9600B", "T6534K");
  ASSERT_TRUE(form3().isVisible());
  // Found by a search in the hexadecimal protocol, then "设备检测" and "设备校准".
  form3().Option2->click();
  form3().Text1->setText("1");
  form3().Text2->setText("1");
  QTest::mouseClick(form3().Command1, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return form3().Menu4->isEnabled(); }, 4000));
  form3().Menu4->trigger();
  ASSERT_TRUE(program->form5().isVisible());
  program->form5().Menu4_3->trigger();
  OperatorCalibration& calib = program->calibration();
  ASSERT_NE(calib.login(), nullptr);
  frmLogin& login = *calib.login();
  QTest::keyClicks(login.txtUserName, "technician");
  // The typed password lacks the final '!', so it must bring one error dialog and no calibration
  // window.
  QTest::keyClicks(login.txtPassword, "Kalib 2026");
  // The answer is queued before the Return that brings up the error dialog.
  dialogs.answer(MsgResult::Ok);
  QTest::keyClick(login.txtPassword, Qt::Key_Return);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "输入密码错误，请重新输入");
  EXPECT_EQ(calib.calibration(), nullptr);

  QTest::keyClicks(login.txtPassword, "Kalib 2026!");  // replaces the selected text
  QTest::keyClick(login.txtPassword, Qt::Key_Return);
  ASSERT_NE(calib.calibration(), nullptr);
  Form6& f = *calib.calibration();
  EXPECT_TRUE(f.isVisible());

  QTest::mouseClick(f.Command16, Qt::LeftButton);
  f.Text1->setText("100000");
  f.Text2->setText("1");
  QTest::mouseClick(f.Command17, Qt::LeftButton);
  // 16777216 is 2^24, one more than three bytes can hold; the expected frames show this click sent
  // nothing.
  f.Text1->setText("16777216");
  QTest::mouseClick(f.Command17, Qt::LeftButton);  // refused
  f.Text1->setText("200");
  f.Text2->setText("3");
  QTest::mouseClick(f.Command11, Qt::LeftButton);
  // Each frame starts 61 6C 69 00 and a command byte, then Text2 and Text1 in hex: 1 and 100000
  // (0x0186A0) give 01 01 86 A0, 3 and 200 (0xC8) give 03 C8.
  EXPECT_EQ(simLines(3, 3000), (std::vector<std::string>{"calibration: 61 6C 69 00 0D",
                                                         "calibration: 61 6C 69 00 0E 01 01 86 A0",
                                                         "calibration: 61 6C 69 00 0B 03 C8"}));
  // A 300 ms wait with no new line shows nothing followed the three frames.
  EXPECT_TRUE(simLines(1, 300).empty()) << "the refused click sent nothing";
}

TEST_F(CalibE2E, TheAboutLinkAndAPictureOpenTheMakersPages) {
  sim = std::make_unique<sim::e2e::SimProcess>(
      std::vector<std::string>{"--model", "T6512K", "--address", "1", "--baud", "9600"});
  ASSERT_FALSE(sim->path().empty());
  // No login happens here, so any hash will do to fill the settings file.
  startProgram(sim->path(), settingsFile(HashFromTheProgram("x")));
  RecordingOpener opener;
  program->setUrlOpener(opener);
  ok("9600B", "T6512K");
  ASSERT_TRUE(form2().isVisible());

  form2().Menu5->trigger();
  Dialog* about = program->about().window();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->Label3->text(), "Example Instruments");
  QTest::mouseClick(about->Label4, Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
  // The picture opens the maker's address from the settings file with the product page's path
  // added.
  QTest::mouseClick(form2().Pictures->Image[3], Qt::LeftButton);
  EXPECT_EQ(opener.opened, (std::vector<QString>{"https://maker.example.org",
                                                 "https://maker.example.org/products-t6500.html"}));
}

}  // namespace
}  // namespace km52t
