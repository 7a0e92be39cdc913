/*
 * Builds and wires the parameter window that Form7 and Form8 share. The constructor lays out the
 * controls, then the menus, then the signal connections, and the connections need the pointers
 * that the first two steps set. The single-phase auto-upload tick box and its value box are
 * created only when singlePhase(), so later code tests Check2 and Text1[3] before use. A button
 * press passes a lost-line check first; each request then disables the request buttons until
 * Timer2's tick enables them again. Timer1 runs answerTick, and onActivate claims the shared
 * answer slot for this window and reloads the address list and ratio boxes.
 */
#include "params/params_form.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/baud.h"
#include "link/port_setup/lost_line.h"
#include "shared/status_texts.h"
#include "toolkit/chinese_font.h"
#include "toolkit/form_registry.h"
#include "toolkit/main_window_parts.h"

namespace km52t {
namespace {

QLabel* label(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

TextBox* box(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new TextBox(name, parent);
  b->setText(text);
  b->setAlignment(Qt::AlignCenter);
  return b;
}

// An absent text leaves the panel showing what it showed before.
void setPanelIf(StatusBar* bar, int panel, const std::optional<std::string>& text) {
  if (text) bar->setPanel(panel, QString::fromStdString(*text));
}

// Two request buttons side by side, then three note lines, the first in red.
void addButtonsAndNotes(QGridLayout* grid, int row, CommandButton* left, CommandButton* right,
                        const QString (&lines)[3], QWidget* parent) {
  // The right button spans columns 1 and 2. The note lines start one row below the buttons and
  // span all three columns. The stretch row after them pushes the group up; for example, buttons
  // on row 4 put the notes on rows 5 to 7 and the stretch on row 8.
  grid->addWidget(left, row, 0);
  grid->addWidget(right, row, 1, 1, 2);
  for (int i = 0; i < 3; ++i) {
    QLabel* l = label(lines[i], parent);
    if (i == 0) l->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(l, row + 1 + i, 0, 1, 3);
  }
  grid->setRowStretch(row + 4, 1);
}

}  // namespace

// Timer1 ticks every variant.answerTickMs. Timer2 is given 1000 and stays off until lockButtons
// enables it.
ParamsForm::ParamsForm(const Variant& variant, FormRegistry& registry, ProgramState& state,
                       Clock& clock, Dialogs& dialogs, Form1& portSetup, DetectionForm& detection,
                       const Settings& settings)
    : Form(registry, variant.name),
      Timer1(clock, variant.answerTickMs, true),
      Timer2(clock, 1000, false),
      variant_(variant),
      state_(state),
      clock_(clock),
      dialogs_(dialogs),
      portSetup_(portSetup),
      detection_(detection),
      settings_(settings) {
  setWindowTitle(variant_.caption);
  buildControls(settings);
  buildMenus();
  // This runs last because the connections use the controls and menu actions that the two calls
  // above create.
  connectHandlers();
  ResizeCentred(this, 640, 660);
}

ParamsForm::~ParamsForm() = default;

void ParamsForm::buildControls(const Settings& settings) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);

  // Title with the address list at its right.
  auto* top = new QHBoxLayout;
  Label1 = label(variant_.title, body);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont titleFont = ChineseFont(QStringLiteral("幼圆"), 15);
  titleFont.setBold(true);
  Label1->setFont(titleFont);
  Label1->setAlignment(Qt::AlignCenter);
  top->addWidget(Label1, 1);
  QLabel* label2 = label(QStringLiteral("地址："), body);
  label2->setObjectName(QStringLiteral("Label2"));
  Combo1 = new ListBox(QStringLiteral("Combo1"), body);
  Combo1->setMinimumWidth(70);
  top->addWidget(label2);
  top->addWidget(Combo1);
  column->addLayout(top);

  // Ranges and ratios of the energy formula.
  auto* frame1 = new QGroupBox(QStringLiteral("量程及变比"), body);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* scale = new QHBoxLayout(frame1);
  Text3 = box(QStringLiteral("Text3"), QStringLiteral("250"), frame1);
  Text4 = box(QStringLiteral("Text4"), QStringLiteral("5"), frame1);
  Text5 = box(QStringLiteral("Text5"), QStringLiteral("1"), frame1);
  Text6 = box(QStringLiteral("Text6"), QStringLiteral("1"), frame1);
  // energyAnswer multiplies all four boxes into the energy scale: Text3 times Text5 times Text4
  // times Text6. With the defaults that is 250 × 1 × 5 × 1 = 1250. Text3 and Text4 stay locked;
  // onActivate locks or unlocks Text5 and Text6.
  const std::pair<const char*, TextBox*> scaleBoxes[] = {
      {"电压量程", Text3}, {"电流量程", Text4}, {"电压变比", Text5}, {"电流变比", Text6}};
  for (const auto& [caption, b] : scaleBoxes) {
    b->setLocked(true);
    scale->addWidget(label(QString::fromUtf8(caption), frame1));
    scale->addWidget(b);
  }
  column->addWidget(frame1);

  auto* frames = new QHBoxLayout;
  // Module settings.
  auto* frame2 = new QGroupBox(QStringLiteral("基本参数"), body);
  frame2->setObjectName(QStringLiteral("Frame2"));
  auto* basic = new QGridLayout(frame2);
  // Each caption pairs by index with the same entry of fields below, and the loop leaves row at 4.
  const char* captions[] = {"地    址：", "波 特 率：", "电压变比：", "电流变比："};
  Text1[0] = box(QStringLiteral("Text1_0"), QStringLiteral("1"), frame2);
  Combo2 = new ListBox(QStringLiteral("Combo2"), frame2);
  // setRateFromCode and showRateOfPort set this text, and writeParams turns it back into a rate
  // code with BaudCode.
  for (const char* rate : {"1200B", "2400B", "4800B", "9600B", "19200B"})
    Combo2->AddItem(QString::fromUtf8(rate));
  Text1[1] = box(QStringLiteral("Text1_1"), QStringLiteral("1"), frame2);
  Text1[2] = box(QStringLiteral("Text1_2"), QStringLiteral("1"), frame2);
  QWidget* fields[] = {Text1[0], Combo2, Text1[1], Text1[2]};
  int row = 0;
  for (; row < 4; ++row) {
    basic->addWidget(label(QString::fromUtf8(captions[row]), frame2), row, 0);
    basic->addWidget(fields[row], row, 1, 1, 2);
  }
  // Only the single-phase window gets an auto-upload row. This moves its buttons down to row 5,
  // where the three-phase window has them on row 4.
  if (singlePhase()) {
    Check2 = new CheckBox(QStringLiteral("Check2"), QStringLiteral("自动上传"), frame2);
    Text1[3] = box(QStringLiteral("Text1_3"), QStringLiteral("0"), frame2);
    // Starts disabled. A MODBUS parameter read enables it only when the read value is 10 or more.
    Text1[3]->setEnabled(false);
    basic->addWidget(Check2, row, 0);
    basic->addWidget(Text1[3], row, 1, 1, 2);
    ++row;
  }
  Command4 = new CommandButton(QStringLiteral("Command4"), QStringLiteral("读  取"), frame2);
  Command5 = new CommandButton(QStringLiteral("Command5"), QStringLiteral("设  置"), frame2);
  const QString basicNotes[3] = {QStringLiteral("注意："),
                                 QStringLiteral("    若通讯波特率发送变化，则需重新"),
                                 QStringLiteral("设置串口波特率，否则将无法通讯。")};
  addButtonsAndNotes(basic, row, Command4, Command5, basicNotes, frame2);
  frames->addWidget(frame2);

  // Energy counters.
  auto* frame3 = new QGroupBox(QStringLiteral("电能"), body);
  frame3->setObjectName(QStringLiteral("Frame3"));
  auto* energy = new QGridLayout(frame3);
  Text7 = box(QStringLiteral("Text7"), QString(), frame3);
  Text8 = box(QStringLiteral("Text8"), QString(), frame3);
  Text9 = box(QStringLiteral("Text9"), QString(), frame3);
  const std::pair<const char*, TextBox*> energyBoxes[] = {
      {"正向有功总电能：", Text7}, {"反向有功总电能：", Text8}, {"有 功 总 电 能：", Text9}};
  // Reset so the energy group starts at its own row 0; its buttons land on row 3.
  row = 0;
  for (const auto& [caption, b] : energyBoxes) {
    b->setLocked(true);
    energy->addWidget(label(QString::fromUtf8(caption), frame3), row, 0);
    energy->addWidget(b, row, 1, 1, 2);
    ++row;
  }
  Command1 = new CommandButton(QStringLiteral("Command1"), QStringLiteral("读  取"), frame3);
  Command2 = new CommandButton(QStringLiteral("Command2"), QStringLiteral("清  零"), frame3);
  // Clearing stays off until enterPassword accepts the password, and clearEnergy turns it off
  // again after each clear.
  Command2->setEnabled(false);
  const QString energyNotes[3] = {QStringLiteral("注意："),
                                  QStringLiteral("    清零操作必须输入操作密码，否则"),
                                  QStringLiteral("无法执行电能底数清零操作。")};
  addButtonsAndNotes(energy, row, Command1, Command2, energyNotes, frame3);
  frames->addWidget(frame3);
  column->addLayout(frames);

  // Message log with its box and button at its right.
  auto* logRow = new QHBoxLayout;
  // answerTick empties this log once it grows past 20000 characters.
  Text2 = new RichTextBox(QStringLiteral("Text2"), body);
  logRow->addWidget(Text2, 1);
  auto* logSide = new QVBoxLayout;
  Check1 = new CheckBox(QStringLiteral("Check1"), QStringLiteral("显示报文"), body);
  // send writes a line to the log only while this box is ticked.
  Check1->setValue(true);
  Command3 = new CommandButton(QStringLiteral("Command3"), QStringLiteral("清空报文"), body);
  logSide->addWidget(Check1);
  logSide->addWidget(Command3);
  logSide->addStretch();
  logRow->addLayout(logSide);
  column->addLayout(logRow, 1);

  Pictures = new ProductPictures(body);
  column->addWidget(Pictures);
  setCentralWidget(body);

  StatusBar1 = AddMainStatusBar(this, singlePhase() ? QStringLiteral("MODBUS通讯") : QString(),
                                QString::fromStdString(settings.makerName));
}

void ParamsForm::buildMenus() {
  menuBar = new MenuBar(this);
  Menu1_2 = menuBar->addCommand(QStringLiteral("Menu1_2"), QStringLiteral("返回"));
  // Fills the PortAndModelMenus base with the actions that AddPortAndModelMenus returns. This must
  // come before the lines below that use Menu2 and Menu3.
  static_cast<PortAndModelMenus&>(*this) = AddPortAndModelMenus(menuBar);
  Menu4 = menuBar->addCommand(QStringLiteral("Menu4"), QStringLiteral("设备检测"));
  Menu10 = menuBar->addCommand(QStringLiteral("Menu10"), QStringLiteral("参数设置"));
  Menu6 = menuBar->addCommand(QStringLiteral("Menu6"), QStringLiteral("输入操作密码"));
  Menu5 = menuBar->addCommand(QStringLiteral("Menu5"), QStringLiteral("关于"));
  // These stay disabled for the whole run.
  Menu2->setEnabled(false);
  Menu3->setEnabled(false);
  Menu10->setEnabled(false);
  setMenuBar(menuBar);
}

void ParamsForm::connectHandlers() {
  // Text1[3] is null in the three-phase window and gets no handlers. Each box is paired with the
  // key flag of the same index.
  for (std::size_t i = 0; i < Text1.size(); ++i) {
    if (!Text1[i]) continue;
    connect(Text1[i], &TextBox::keyPressed, this,
            [this, i](int key) { keyTyped(cBadKey[i], key); });
    connect(Text1[i], &TextBox::changed, this, [this, i] { text1Changed(i); });
  }
  // keyTyped takes the flag by reference so it can set it. ratioBoxChanged receives the flag's
  // value at the moment of the change.
  connect(Text5, &TextBox::keyPressed, this, [this](int key) { keyTyped(cBadKey5, key); });
  connect(Text6, &TextBox::keyPressed, this, [this](int key) { keyTyped(cBadKey6, key); });
  connect(Text5, &TextBox::changed, this, [this] { ratioBoxChanged(Text5, cBadKey5); });
  connect(Text6, &TextBox::changed, this, [this] { ratioBoxChanged(Text6, cBadKey6); });
  // Check2 exists only in the single-phase window.
  if (Check2) connect(Check2, &QAbstractButton::clicked, this, &ParamsForm::autoUploadClicked);

  // A request pressed on a lost line tells it again and runs none of its
  // steps; the reads that follow a confirmed answer are no press.
  const auto pressed = [this](void (ParamsForm::*request)()) {
    return [this, request] {
      if (!RefusedForLostLine(portSetup_.MSComm1, dialogs_)) (this->*request)();
    };
  };
  connect(Command4, &QPushButton::clicked, this, pressed(&ParamsForm::readParams));
  connect(Command5, &QPushButton::clicked, this, pressed(&ParamsForm::writeParams));
  connect(Command1, &QPushButton::clicked, this, pressed(&ParamsForm::readEnergy));
  connect(Command2, &QPushButton::clicked, this, pressed(&ParamsForm::clearEnergy));
  connect(Command3, &QPushButton::clicked, this, [this] { Text2->setText(QString()); });
  connect(Menu1_2, &QAction::triggered, this, &ParamsForm::leaveToDetection);
  connect(Menu4, &QAction::triggered, this, &ParamsForm::leaveToMeasure);
  connect(Menu6, &QAction::triggered, this, &ParamsForm::enterPassword);
  connect(Menu5, &QAction::triggered, this, [this] {
    if (about_) about_();
  });
  // The idle test is the same test that answerTick returns on, so ticks do nothing until a frame
  // is ready for this window's number.
  Timer1.onTick = [this] { answerTick(); };
  Timer1.setIdleWhile(
      [this] { return state_.cRxReady != 1 || state_.cWindow != variant_.windowNumber; });
  // unlockButtons turns Timer2 off, so each lock ends after a single tick.
  Timer2.onTick = [this] { unlockButtons(); };
}

void ParamsForm::onActivate() {
  // Once cWindow holds this number, received frames count as this window's answers in answerTick
  // and in Timer1's idle test.
  state_.cWindow = variant_.windowNumber;
  setPanelIf(StatusBar1, 1, PortPanelText(portSetup_.MSComm1.CommPort()));
  showRateOfPort();

  const std::uint8_t p = protocol();
  // Any protocol outside 1 to 3 leaves the protocol panel and the box states as they were.
  if (p >= 1 && p <= 3) {
    setPanelIf(StatusBar1, 3, ProtocolPanelText(p));
    const bool modbus = p == 3;
    // Under MODBUS the formula ratios are locked, and the ratio fields of the write are enabled
    // because the MODBUS write carries them. The ASCII and hexadecimal writes carry only the
    // address and rate, so under those protocols it is the other way round.
    Text5->setLocked(modbus);
    Text6->setLocked(modbus);
    Text1[1]->setEnabled(modbus);
    Text1[2]->setEnabled(modbus);
  }

  // With cModCount at 0 the list stays empty and no item is selected. The requests then build
  // nothing because moduleAddress finds no number.
  Combo1->Clear();
  for (int i = 0; i < state_.cModCount; ++i)
    Combo1->AddItem(QString::number(state_.ModAddr[static_cast<std::size_t>(i)]));
  if (state_.cModCount > 0) Combo1->setListIndex(0);

  // Every activation puts the ratios back to 1, so the energy scale falls back to Text3 times
  // Text4.
  Text1[0]->setText(Combo1->Text());
  Text1[1]->setText(QStringLiteral("1"));
  Text1[2]->setText(QStringLiteral("1"));
  Text5->setText(QStringLiteral("1"));
  Text6->setText(QStringLiteral("1"));
  Text2->setText(QString());
}

void ParamsForm::showRateOfPort() {
  const std::string& settings = portSetup_.MSComm1.Settings();
  const auto panel = RatePanelText(settings);
  // Without a panel text the rate list is also left unchanged. writeParams calls this to restore
  // the rate after refusing an address.
  if (!panel) return;
  StatusBar1->setPanel(2, QString::fromStdString(*panel));
  if (const auto rate = RateTextOfSettings(settings))
    Combo2->setText(QString::fromStdString(*rate));
}

void ParamsForm::leaveToDetection() {
  registry().hideForm(*this);
  registry().showForm(detection_);
}

void ParamsForm::leaveToMeasure() {
  // Does nothing until setMeasureWindow has supplied a window.
  if (!measure_) return;
  registry().showForm(*measure_);
  registry().hideForm(*this);
}

bool ParamsForm::onCloseRequest() {
  // Anything but Ok keeps the window open and the program running.
  if (dialogs_.messageBox(QStringLiteral("确认退出"), QStringLiteral("确认退出"),
                          MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok)
    return false;
  registry().endProgram();
  return true;
}

// The energy clear and log buttons are left alone, so a password accepted earlier survives the
// lock.
void ParamsForm::Command_False() {
  Command1->setEnabled(false);
  Command5->setEnabled(false);
  Command4->setEnabled(false);
}

void ParamsForm::lockButtons() {
  // A lock that already runs keeps its countdown.
  Timer2.setEnabled(true);
  Command_False();
}

// Command2 is not touched here, so the lock never enables a clear that has no password behind it.
void ParamsForm::unlockButtons() {
  Command1->setEnabled(true);
  Command5->setEnabled(true);
  Command4->setEnabled(true);
  Timer2.setEnabled(false);
}

// Window number 7, answers polled every 200, the single-phase model.
Form7::Form7(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, DetectionForm& form2, const Settings& settings)
    : ParamsForm({Model::T6512K, 7, QStringLiteral("Form7"), QStringLiteral("T6512K——参数设置"),
                  QStringLiteral("T6512K 单相电参数测量模块"), 200},
                 registry, state, clock, dialogs, portSetup, form2, settings) {}

// Window number 8, answers polled every 100, the three-phase model.
Form8::Form8(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, DetectionForm& form3, const Settings& settings)
    : ParamsForm({Model::T6534K, 8, QStringLiteral("Form8"), QStringLiteral("T6534K——参数设置"),
                  QStringLiteral("T6534K 三相电参数测量模块"), 100},
                 registry, state, clock, dialogs, portSetup, form3, settings) {}

}  // namespace km52t
