/*
 * Builds the port set-up window, opens the serial port with the chosen number and rate, and hands
 * over to the detection window of the chosen model. Form1 owns the port and the frame timer.
 * Incoming-data events pass through receiveEvent to Reception, which fills the shared receive
 * buffer and restarts Timer1. Timer1's tick ends the frame. A lost line first runs the action
 * given to setLineLossAction, then shows the loss.
 */
#include "link/port_setup/port_setup_form.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "link/baud.h"
#include "link/port_setup/lost_line.h"
#include "toolkit/form_registry.h"

namespace km52t {
namespace {

// A port's list index plus one is its port number: COM1 at index 0 is port 1.
const QStringList kPorts = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
const QStringList kRates = {"1200B", "2400B", "4800B", "9600B", "19200B"};
const QStringList kModels = {"T6512K", "T6534K"};

ListBox* makeList(const QString& name, const QStringList& entries, QWidget* parent) {
  auto* list = new ListBox(name, parent);
  for (const QString& e : entries) list->AddItem(e);
  return list;
}

}  // namespace

// reception_ takes MSComm1 and Timer1 by reference, so it relies on both being declared, and so
// built, before it.
Form1::Form1(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             std::unique_ptr<SerialDevice> device, const PortMap& ports, const WindowLogs& logs)
    : Form(registry, QStringLiteral("Form1")),
      MSComm1(std::move(device), ports),
      Timer1(clock, 0, true),
      state_(state),
      dialogs_(dialogs),
      reception_(state, MSComm1, Timer1, clock, logs) {
  setWindowTitle(QStringLiteral("串口设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout;
  Combo1 = makeList(QStringLiteral("Combo1"), kPorts, body);
  Combo2 = makeList(QStringLiteral("Combo2"), kRates, body);
  Combo3 = makeList(QStringLiteral("Combo3"), kModels, body);
  grid->addWidget(new QLabel(QStringLiteral("串 口 号"), body), 0, 0);
  grid->addWidget(Combo1, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("波 特 率"), body), 1, 0);
  grid->addWidget(Combo2, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("模块型号"), body), 2, 0);
  grid->addWidget(Combo3, 2, 1);

  Command2 = new CommandButton(QStringLiteral("Command2"), QStringLiteral("确  定"), body);
  Command1 = new CommandButton(QStringLiteral("Command1"), QStringLiteral("取  消"), body);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Command2);
  buttons->addWidget(Command1);

  auto* column = new QVBoxLayout(body);
  column->addLayout(grid);
  column->addLayout(buttons);
  setCentralWidget(body);
  // At least 260 by 160, larger if the layout needs it; then centered on the primary screen when
  // there is one.
  setFixedSize(sizeHint().expandedTo(QSize(260, 160)));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  connect(Command2, &QPushButton::clicked, this, &Form1::applyAndOpen);
  connect(Command1, &QPushButton::clicked, this, [this] { this->registry().endProgram(); });
  connect(&MSComm1, &MSComm::OnComm, this, &Form1::receiveEvent);
  connect(&MSComm1, &MSComm::Lost, this, &Form1::tellLineLost);
  // ComTR restarts the timer after every chunk, so a tick, and with it a frame end, comes only
  // after the line has been silent for a whole interval.
  Timer1.onTick = [this] { reception_.frameEnd(); };
}

Form1::~Form1() = default;

void Form1::receiveEvent() {
  // Any other event code is ignored.
  if (MSComm1.CommEvent() == 2) ComTR();
}

// Once per loss; until OK opens the port again every start tells it again.
void Form1::tellLineLost() {
  // The action runs before the message box, so the work it ends is already stopped while the
  // message shows.
  if (lineLossAction_) lineLossAction_();
  TellLineLost(dialogs_);
}

void Form1::tellOpenFailure() {
  const MSComm::OpenFailure& failure = MSComm1.openFailure();
  QString text =
      QStringLiteral("无法打开串口 %1：%2")
          .arg(QString::fromStdString(failure.device), QString::fromStdString(failure.reason));
  // The hint to join a group is added only when the failure names one.
  if (!failure.group.empty())
    text += QStringLiteral("\r\n请将当前用户加入 %1 组后重新登录")
                .arg(QString::fromStdString(failure.group));
  dialogs_.messageBox(text, QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Exclamation);
}

void Form1::onActivate() {
  // Reception logs only for windows 2 to 8 (not 6), so frames received while this window is active
  // are not logged.
  state_.cWindow = 1;
  Combo1->setText(QStringLiteral("COM1"));
  Combo2->setText(QStringLiteral("9600B"));
  Combo3->setText(QStringLiteral("T6512K"));
}

bool Form1::onCloseRequest() {
  if (dialogs_.messageBox(QStringLiteral("确认退出"), QStringLiteral("确认退出"),
                          MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok)
    return false;
  registry().endProgram();
  return true;
}

void Form1::applyAndOpen() {
  // Closes the port this program opened before, so the new number and rate apply to a fresh open.
  if (state_.cPortOpen == 1) MSComm1.setPortOpen(false);

  // indexOf gives -1 for text that is not in the list; that makes port 0, and the port number then
  // stays as it was.
  const int port = static_cast<int>(kPorts.indexOf(Combo1->Text())) + 1;
  if (port >= 1) MSComm1.setCommPort(port);

  const std::string rate = Combo2->Text().toStdString();
  // A rate text that is not recognized leaves both the line settings and the frame-gap interval
  // unchanged.
  if (const auto settings = SettingsOfRateText(rate)) {
    MSComm1.setSettings(*settings);
    Timer1.setInterval(FrameGapMs(*BaudOfSettings(*settings)));
  }

  MSComm1.setRThreshold(1);
  MSComm1.setInputLen(1);
  MSComm1.setInputMode(1);

  // Any result other than kCommOk returns with this window still shown.
  switch (MSComm1.setPortOpen(true)) {
    case kCommOk:
      break;
    case kCommPortInUse:
      dialogs_.messageBox(QStringLiteral("串口已经打开，请重新选择串口号"),
                          QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Exclamation);
      return;
    case kCommNoSuchPort:
      dialogs_.messageBox(QStringLiteral("无效的串口号，请重新选择串口号"),
                          QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Exclamation);
      return;
    default:
      tellOpenFailure();
      return;
  }

  state_.cPortOpen = 1;
  // Stops the frame timer, so no frame end is pending when the next window starts.
  Timer1.setEnabled(false);

  // Any model text other than T6534K leads to the single-phase window. With no window set, the
  // port stays open and this form is only hidden.
  Form* next = Combo3->Text() == QLatin1String("T6534K") ? three_ : single_;
  registry().hideForm(*this);
  if (next) registry().showForm(*next);
}

}  // namespace km52t
