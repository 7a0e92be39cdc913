/*
 * Builds one address detection window from a Variant, so Form2 and Form3 differ only in the data
 * their constructors pass. The constructor makes the controls, then the menus, then connects
 * handlers and timers, which need the pointers the first two steps set. Activation makes this
 * window the current one in the shared program state, and the answer timer checks that. Leaving
 * through a menu hides this window and shows the target through the registry. Every request goes
 * out through send, which writes nothing while the line is lost and logs only when the log box is
 * ticked.
 */
#include "detect/detection_form.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/port_setup/lost_line.h"
#include "shared/decimal_text.h"
#include "shared/status_texts.h"
#include "toolkit/form_registry.h"
#include "toolkit/main_window_parts.h"

namespace km52t {
namespace {

QLabel* label(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

// A panel changes only when the text function gives a value; otherwise it keeps what it showed.
void setPanelIf(StatusBar* bar, int panel, const std::optional<std::string>& text) {
  if (text) bar->setPanel(panel, QString::fromStdString(*text));
}

}  // namespace

DetectionForm::DetectionForm(const Variant& variant, FormRegistry& registry, ProgramState& state,
                             Clock& clock, Dialogs& dialogs, Form1& portSetup,
                             const Settings& settings)
    : Form(registry, variant.name),
      Timer1(clock, 1000, true),
      Timer2(clock, 500, true),
      Timer3(clock, 1000, false),
      Timer4(clock, 200, false),
      variant_(variant),
      state_(state),
      clock_(clock),
      dialogs_(dialogs),
      portSetup_(portSetup) {
  setWindowTitle(variant_.caption);
  buildControls(settings);
  buildMenus();
  connectHandlers();
  ResizeCentred(this, 760, 620);
}

DetectionForm::~DetectionForm() = default;

void DetectionForm::buildControls(const Settings& settings) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);

  // Protocol, search range, broadcast command.
  auto* frames = new QHBoxLayout;
  auto* frame1 = new QGroupBox(QStringLiteral("通讯协议"), body);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* protocol = new QVBoxLayout(frame1);
  // Only the three-phase window gets option buttons. In the single-phase window Option1 to Option3
  // stay nullptr and a fixed label shows the protocol.
  if (variant_.threePhase) {
    Option1 = new OptionButton(QStringLiteral("Option1"), QStringLiteral("ASCII码通讯"), frame1);
    Option2 = new OptionButton(QStringLiteral("Option2"), QStringLiteral("十六进制通讯"), frame1);
    Option3 = new OptionButton(QStringLiteral("Option3"), QStringLiteral("MODBUS通讯"), frame1);
    protocol->addWidget(Option1);
    protocol->addWidget(Option2);
    protocol->addWidget(Option3);
  } else {
    Label7 = label(QStringLiteral("MODBUS通讯"), frame1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setAlignment(Qt::AlignCenter);
    protocol->addWidget(Label7);
  }
  frames->addWidget(frame1);

  auto* frame2 = new QGroupBox(QStringLiteral("搜索地址范围"), body);
  frame2->setObjectName(QStringLiteral("Frame2"));
  auto* range = new QGridLayout(frame2);
  Text1 = new TextBox(QStringLiteral("Text1"), frame2);
  Text2 = new TextBox(QStringLiteral("Text2"), frame2);
  Text1->setText(QStringLiteral("1"));
  // The default search range is 1 to 255.
  Text2->setText(QStringLiteral("255"));
  Text1->setAlignment(Qt::AlignCenter);
  Text2->setAlignment(Qt::AlignCenter);
  Command1 = new CommandButton(QStringLiteral("Command1"), QStringLiteral("开始搜索"), frame2);
  Command2 = new CommandButton(QStringLiteral("Command2"), QStringLiteral("停止搜索"), frame2);
  // Stop starts disabled because no search runs yet.
  Command2->setEnabled(false);
  range->addWidget(Text1, 0, 0);
  range->addWidget(label(QStringLiteral("至"), frame2), 0, 1);
  range->addWidget(Text2, 0, 2);
  range->addWidget(Command1, 1, 0);
  range->addWidget(Command2, 1, 2);
  frames->addWidget(frame2);

  auto* frame3 = new QGroupBox(QStringLiteral("广播命令"), body);
  frame3->setObjectName(QStringLiteral("Frame3"));
  auto* broadcast = new QVBoxLayout(frame3);
  QLabel* note1 = label(QStringLiteral("1、仅允许接单个模块"), frame3);
  QLabel* note2 = label(QStringLiteral("2、用于检测模块配置"), frame3);
  QFont bold = note1->font();
  bold.setBold(true);
  note1->setFont(bold);
  note2->setFont(bold);
  note1->setStyleSheet(QStringLiteral("color: red;"));
  Command3 = new CommandButton(QStringLiteral("Command3"), QStringLiteral("开始查询"), frame3);
  broadcast->addWidget(note1);
  broadcast->addWidget(note2);
  broadcast->addWidget(Command3);
  frames->addWidget(frame3);
  column->addLayout(frames);

  column->addWidget(label(QStringLiteral("模块列表（型号+地址）"), body));
  Text4 = new RichTextBox(QStringLiteral("Text4"), body);
  column->addWidget(Text4, 1);

  column->addWidget(label(QStringLiteral("通讯报文"), body));
  auto* logRow = new QHBoxLayout;
  Text3 = new RichTextBox(QStringLiteral("Text3"), body);
  logRow->addWidget(Text3, 1);
  auto* logSide = new QVBoxLayout;
  Check1 = new CheckBox(QStringLiteral("Check1"), QStringLiteral("显示报文"), body);
  Check1->setValue(true);
  Command4 = new CommandButton(QStringLiteral("Command4"), QStringLiteral("清除报文"), body);
  logSide->addWidget(Check1);
  logSide->addWidget(Command4);
  logSide->addStretch();
  logRow->addLayout(logSide);
  column->addLayout(logRow, 2);

  // The product pictures stand along the bottom edge.
  Pictures = new ProductPictures(body);
  column->addWidget(Pictures);
  setCentralWidget(body);

  // The single-phase window passes its fixed protocol text for the status bar; the three-phase
  // window passes an empty text and gets its protocol panel from chooseProtocol.
  StatusBar1 =
      AddMainStatusBar(this, variant_.threePhase ? QString() : QStringLiteral("MODBUS通讯"),
                       QString::fromStdString(settings.makerName));

  // The stop search button is the window's cancel button.
  setCancelButton(Command2);
}

void DetectionForm::buildMenus() {
  menuBar = new MenuBar(this);
  Menu1 = menuBar->addTopMenu(QStringLiteral("Menu1"), QStringLiteral("系统"));
  Menu1_1 = Menu1->addItem(QStringLiteral("Menu1_1"), QStringLiteral("退出"));
  // Copies the port and model menu pointers into this object's PortAndModelMenus part. Depending
  // on the variant, one of Menu3_1 and Menu3_2 is then disabled, and connectHandlers connects the
  // other to leaveToOtherModel.
  static_cast<PortAndModelMenus&>(*this) = AddPortAndModelMenus(menuBar);
  (variant_.threePhase ? Menu3_2 : Menu3_1)->setEnabled(false);
  Menu4 = menuBar->addCommand(variant_.deviceMenuName, QStringLiteral("设备检测"));
  Menu6 = menuBar->addCommand(QStringLiteral("Menu6"), QStringLiteral("参数设置"));
  Menu5 = menuBar->addCommand(QStringLiteral("Menu5"), QStringLiteral("关于"));
  // The device detection and parameter menus start disabled.
  setDeviceMenus(false);
  setMenuBar(menuBar);
}

void DetectionForm::connectHandlers() {
  // The option buttons exist only in the three-phase window, so they are connected only there.
  if (variant_.threePhase) {
    connect(Option1, &OptionButton::chosen, this, [this] { chooseProtocol(1); });
    connect(Option2, &OptionButton::chosen, this, [this] { chooseProtocol(2); });
    connect(Option3, &OptionButton::chosen, this, [this] { chooseProtocol(3); });
  }
  connect(Text1, &TextBox::changed, this, [this] { rangeChanged(Text1); });
  connect(Text2, &TextBox::changed, this, [this] { rangeChanged(Text2); });
  connect(Command1, &QPushButton::clicked, this, &DetectionForm::startSearch);
  connect(Command2, &QPushButton::clicked, this, &DetectionForm::stopSteps);
  connect(Command3, &QPushButton::clicked, this, &DetectionForm::startQuery);
  connect(Command4, &QPushButton::clicked, this, [this] { Text3->setText(QString()); });
  connect(Menu1_1, &QAction::triggered, this, &DetectionForm::askExit);
  connect(Menu2_1, &QAction::triggered, this, &DetectionForm::leaveToPortSetup);
  connect(variant_.threePhase ? Menu3_1 : Menu3_2, &QAction::triggered, this,
          &DetectionForm::leaveToOtherModel);
  connect(Menu4, &QAction::triggered, this, [this] { leaveToDevice(measure_); });
  connect(Menu6, &QAction::triggered, this, [this] { leaveToDevice(params_); });
  connect(Menu5, &QAction::triggered, this, [this] {
    if (about_) about_();
  });
  Timer1.onTick = [this] { searchTick(); };
  // The search timer ticks only while cRun is 1.
  Timer1.setIdleWhile([this] { return cRun != 1; });
  Timer2.onTick = [this] { timer2Tick(); };
  // The answer timer stays idle unless this window is the active one and either an answer is ready
  // or a query is running.
  Timer2.setIdleWhile([this] {
    return state_.cWindow != variant_.windowNumber || (state_.cRxReady != 1 && state_.cQuery != 1);
  });
  // Timer3 is started by QueryEnd, turns itself off and then ends the search or query, so it fires
  // once for each start.
  Timer3.onTick = [this] {
    Timer3.setEnabled(false);
    stopSteps();
  };
  Timer4.onTick = [this] { modelWarning(); };
}

// Each activation clears the module list and the module count, so nothing from an earlier visit
// remains; the single-phase window also forces protocol 3 here.
void DetectionForm::onActivate() {
  state_.cWindow = variant_.windowNumber;
  Text4->setText(QString());
  state_.cModCount = 0;
  setPanelIf(StatusBar1, 1, PortPanelText(portSetup_.MSComm1.CommPort()));
  setRatePanel(portSetup_.MSComm1.Settings());
  if (!variant_.threePhase) cOption = 3;
  state_.ComSettings = portSetup_.MSComm1.Settings();
}

void DetectionForm::setRatePanel(const std::string& settings) {
  setPanelIf(StatusBar1, 2, RatePanelText(settings));
}

void DetectionForm::setDeviceMenus(bool on) {
  Menu4->setEnabled(on);
  Menu6->setEnabled(on);
}

void DetectionForm::chooseProtocol(std::uint8_t option) {
  cOption = option;
  setPanelIf(StatusBar1, 3, ProtocolPanelText(option));
}

void DetectionForm::leaveToPortSetup() {
  // The port is marked closed and closed before the port setup window is shown.
  state_.cPortOpen = 0;
  portSetup_.MSComm1.setPortOpen(false);
  registry().hideForm(*this);
  registry().showForm(portSetup_);
}

void DetectionForm::leaveToOtherModel() {
  if (!otherModel_) return;
  setDeviceMenus(false);
  registry().hideForm(*this);
  registry().showForm(*otherModel_);
}

// A device menu whose window was never set does nothing. Timer4 is started after the target is
// shown, so the model check comes up over the device window.
void DetectionForm::leaveToDevice(Form* target) {
  if (!target) return;
  setDeviceMenus(false);
  registry().hideForm(*this);
  registry().showForm(*target);
  Timer4.setEnabled(true);
}

// The timer turns itself off first, so the check runs once. The warning appears unless the last
// model text reads as this window's expected model. Example: "6534" matches in the three-phase
// window and shows nothing, but shows the warning in the single-phase window.
void DetectionForm::modelWarning() {
  Timer4.setEnabled(false);
  const auto model = ReadDecimal(state_.ModelText);
  if (model && *model == variant_.expectedModel) return;
  dialogs_.messageBox(variant_.modelWarning);
}

// Unlike the close box, the exit menu does not check for a running search before asking.
void DetectionForm::askExit() {
  if (dialogs_.messageBox(QStringLiteral("确定要退出？"), QStringLiteral("确认退出"),
                          MsgButtons::OkCancel, MsgIcon::Question) == MsgResult::Ok)
    registry().endProgram();
}

// A disabled start button is taken as a running exchange and blocks the close. Otherwise the user
// must confirm, and only Ok ends the program and lets the close go on.
bool DetectionForm::onCloseRequest() {
  if (!Command1->isEnabled()) {
    dialogs_.messageBox(QStringLiteral("请停止搜索后，再退出！"));
    return false;
  }
  if (dialogs_.messageBox(QStringLiteral("确认退出"), QStringLiteral("确认退出"),
                          MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok)
    return false;
  registry().endProgram();
  return true;
}

// A start on a lost line, or in the three-phase window before a protocol is
// chosen, runs none of its steps: the log and the list stay as they are.
bool DetectionForm::refusedStart() {
  if (RefusedForLostLine(portSetup_.MSComm1, dialogs_)) return true;
  // protocol() is always 3 in the single-phase window, so only the three-phase window can be
  // refused for having no protocol chosen.
  if (protocol() != 0) return false;
  dialogs_.messageBox(QStringLiteral("请先选择通讯协议"), QStringLiteral("系统信息"),
                      MsgButtons::Ok, MsgIcon::Exclamation);
  return true;
}

// Every request leaves through here. While the line is lost nothing can be
// written, and no TX line may say otherwise; the caller's steps go on.
void DetectionForm::send(const Bytes& request, const std::function<std::string(TimeOfDay)>& txLine,
                         bool caretToEnd) {
  if (portSetup_.MSComm1.LineLost()) return;
  portSetup_.MSComm1.Output(request);
  // The log line is built only when logging is ticked, and it is also kept in state_.LogLine.
  if (!Check1->Value()) return;
  state_.LogLine = txLine(clock_.timeOfDay());
  Text3->append(state_.LogLine);
  // Setting the selection start to the text length puts the caret after the newest line.
  if (caretToEnd) Text3->setSelStart(Text3->length());
}

// Window number 2, MODBUS only, device menu Menu4_1, expected model 6512.
Form2::Form2(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, const Settings& settings)
    : DetectionForm({false, 2, QStringLiteral("Form2"), QStringLiteral("T6512K——地址检测"),
                     QStringLiteral("Menu4_1"),
                     QStringLiteral("警告！若连接的模块非T6512K，则有可能通讯不正常。"), 6512},
                    registry, state, clock, dialogs, portSetup, settings) {}

// Window number 3, protocol chosen by its option buttons, device menu Menu4_2, expected model
// 6534.
Form3::Form3(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, const Settings& settings)
    : DetectionForm({true, 3, QStringLiteral("Form3"), QStringLiteral("T6534K——地址检测"),
                     QStringLiteral("Menu4_2"),
                     QStringLiteral("警告！若连接的模块非T6534K，则有可能通讯不正常。"), 6534},
                    registry, state, clock, dialogs, portSetup, settings) {}

}  // namespace km52t
