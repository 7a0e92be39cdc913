// km52t-screenshots: takes a picture of every window of KM52T, driven the way
// a user drives it, against simulated modules on pseudo-terminals. For the
// README; scripts/screenshots runs it under Xvfb.
//
//   km52t-screenshots --single PATH --three PATH --out DIR
//
// PATH is the line of a simulated T6512K (COM1) and of a T6534K (COM2), each
// at address 1 and 9600 baud.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <functional>
#include <iostream>

#include "app/program.h"
#include "link/serial/qserialport_device.h"
#include "toolkit/qt_clock.h"
#include "toolkit/scripted_dialogs.h"

namespace {

using namespace km52t;

// Lets the program run until done() holds or the deadline passes.
bool runUntil(const std::function<bool()>& done, int deadlineMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > deadlineMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

void settle(int ms) {
  runUntil([] { return false; }, ms);
}

// Opens nothing: the pictures are taken without a browser.
class NoOpener : public UrlOpener {
 public:
  void open(const QUrl&) override {}
};

class Shooter {
 public:
  explicit Shooter(QString dir) : dir_(std::move(dir)) {}

  bool take(QWidget& window, const QString& name) {
    window.raise();
    settle(300);
    // An 8-bit palette keeps the files small; the windows use few colours.
    const QImage image =
        window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QString path = dir_ + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path, "PNG", 0)) {
      std::cerr << "km52t-screenshots: cannot write " << path.toStdString() << '\n';
      return false;
    }
    std::cout << path.toStdString() << '\n';
    return true;
  }

 private:
  QString dir_;
};

bool fail(const char* what) {
  std::cerr << "km52t-screenshots: " << what << '\n';
  return false;
}

// Takes the picture once the window has done its work.
bool shootWhen(QWidget& w, const std::function<bool()>& done, int deadlineMs, const char* stuck,
               Shooter& shoot, const QString& name) {
  if (!runUntil(done, deadlineMs)) return fail(stuck);
  return shoot.take(w, name);
}

// Starts acquisition, lets a few poll cycles run, takes the picture.
bool shootMeasuring(MeasureForm& f, Shooter& shoot, const QString& name) {
  if (!runUntil([&] { return f.isVisible(); }, 2000)) return fail("no measurement window");
  f.Command1->click();
  settle(4500);
  return shoot.take(f, name);
}

// "参数设置", then the parameters and the energy read.
bool shootParameters(MeasureForm& from, ParamsForm& f, Shooter& shoot, const QString& name) {
  from.Menu6->trigger();
  if (!runUntil([&] { return f.isVisible(); }, 2000)) return fail("no parameter window");
  f.Command4->click();
  settle(1500);
  f.Command1->click();
  settle(1500);
  return shoot.take(f, name);
}

bool shootAll(Program& program, Shooter& shoot) {
  Form1& f1 = program.form1();
  f1.Combo1->setText(QStringLiteral("COM2"));
  f1.Combo3->setText(QStringLiteral("T6534K"));
  if (!shoot.take(f1, QStringLiteral("port-setup"))) return false;

  // Three-phase detection: a search in the hexadecimal protocol.
  f1.Command2->click();
  DetectionForm& f3 = program.form3();
  if (!runUntil([&] { return f3.isVisible(); }, 2000)) return fail("no three-phase window");
  f3.Option2->click();
  f3.Text1->setText(QStringLiteral("1"));
  f3.Text2->setText(QStringLiteral("1"));
  f3.Command1->click();
  if (!shootWhen(
          f3, [&] { return f3.Menu4->isEnabled(); }, 8000, "nothing found", shoot,
          QStringLiteral("detection-T6534K")))
    return false;

  f3.Menu4->trigger();
  MeasureForm& f5 = program.form5();
  if (!shootMeasuring(f5, shoot, QStringLiteral("measurement-T6534K"))) return false;

  // Login and calibration over the running acquisition.
  f5.Menu4_3->trigger();
  OperatorCalibration& calib = program.calibration();
  if (!calib.login()) return fail("no login window");
  frmLogin& login = *calib.login();
  login.txtUserName->setText(QString::fromStdString(program.settings().operatorUser));
  login.txtPassword->setText(QStringLiteral("Gorbyxtine"));
  if (!shoot.take(login, QStringLiteral("login"))) return false;
  login.cmdOK->click();
  if (!calib.calibration()) return fail("the login did not pass");
  if (!shoot.take(*calib.calibration(), QStringLiteral("calibration"))) return false;
  calib.calibration()->Command1->click();

  f5.Menu5->trigger();
  if (!shoot.take(*program.about().window(), QStringLiteral("about"))) return false;
  program.registry().hideForm(*program.about().window());
  f5.Command1->click();  // acquisition off
  if (!shootParameters(f5, program.form8(), shoot, QStringLiteral("parameters-T6534K")))
    return false;
  program.form8().Menu1_2->trigger();

  // Single-phase detection on COM1: the broadcast query.
  f3.Menu2_1->trigger();
  if (!runUntil([&] { return f1.isVisible(); }, 2000)) return fail("no port set-up window");
  f1.Combo1->setText(QStringLiteral("COM1"));
  f1.Combo3->setText(QStringLiteral("T6512K"));
  f1.Command2->click();
  DetectionForm& f2 = program.form2();
  if (!runUntil([&] { return f2.isVisible(); }, 2000)) return fail("no single-phase window");
  f2.Command3->click();
  if (!shootWhen(
          f2, [&] { return f2.Command3->isEnabled(); }, 20000, "query hangs", shoot,
          QStringLiteral("detection-T6512K")))
    return false;

  f2.Menu4->trigger();
  MeasureForm& f4 = program.form4();
  if (!shootMeasuring(f4, shoot, QStringLiteral("measurement-T6512K"))) return false;
  f4.Command1->click();
  return shootParameters(f4, program.form7(), shoot, QStringLiteral("parameters-T6512K"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QCommandLineParser parser;
  parser.addOptions(
      {{QStringLiteral("single"), QStringLiteral("T6512K line."), QStringLiteral("PATH")},
       {QStringLiteral("three"), QStringLiteral("T6534K line."), QStringLiteral("PATH")},
       {QStringLiteral("out"), QStringLiteral("Folder."), QStringLiteral("DIR")}});
  parser.process(app);
  const QString out = parser.value(QStringLiteral("out"));
  if (out.isEmpty() || !QDir().mkpath(out)) return fail("--out DIR is needed") ? 0 : 2;

  PortMap ports;
  ports.set(1, parser.value(QStringLiteral("single")).toStdString());
  ports.set(2, parser.value(QStringLiteral("three")).toStdString());
  QtClock clock;
  // A box nobody can answer here must not stop the run: it is reported.
  ScriptedDialogs dialogs(
      [](const std::string& why) { std::cerr << "km52t-screenshots: " << why << '\n'; });
  Program program(Settings(), ports, clock, &dialogs, std::make_unique<QSerialPortDevice>());
  NoOpener opener;
  program.setUrlOpener(opener);
  program.start();
  Shooter shoot(out);
  return shootAll(program, shoot) ? 0 : 1;
}
