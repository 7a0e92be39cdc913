/*
 * Builds and runs the measurement window used by both the single-phase Form4 and the three-phase
 * Form5. The two differ only in the Variant they pass: the grid of reading boxes, the column
 * count, the window number and the flags. The constructor builds the controls, then the menus,
 * then the handlers, because the handlers connect to widgets that buildControls creates. Three
 * timers drive acquisition. Timer1 runs pollTick. Timer2 runs answerTick only while ProgramState
 * marks a received frame for this window. Timer3 runs timeoutTick. cStep records whether
 * acquisition is running, and it gates editing, leaving and closing.
 */
#include "measure/measure_form.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/port_setup/lost_line.h"
#include "shared/status_texts.h"
#include "toolkit/chinese_font.h"
#include "toolkit/form_registry.h"
#include "toolkit/main_window_parts.h"

namespace km52t {
namespace {

using measure::kGroupA;
using measure::kGroupB;
using measure::kGroupC;

// Leaves the panel as it was when no text is given.
void setPanelIf(StatusBar* bar, int panel, const std::optional<std::string>& text) {
  if (text) bar->setPanel(panel, QString::fromStdString(*text));
}

// Each cell holds its index into Text1, its caption, and the group bits that clearGroups tests.
// The grid fills row by row in this order.
constexpr MeasureForm::Cell kSingleGrid[] = {
    {0, "电压(V)", kGroupA},
    {3, "电流(A)", kGroupA},
    {15, "功率因数", kGroupA},
    {12, "有功功率(W)", kGroupA},
    {13, "无功功率(Var)", kGroupA},
    {14, "视在功率(W)", kGroupA},
    {9, "正向有功总电能(kWh)", kGroupC},
    {10, "反向有功总电能(kWh)", kGroupC},
    {11, "有功总电能(kWh)", kGroupC},
};

// Laid out in four columns, so each row of four ends with an energy box from group C.
constexpr MeasureForm::Cell kThreeGrid[] = {
    {0, "A相电压(V)", kGroupA},   {1, "B相电压(V)", kGroupA},
    {2, "C相电压(V)", kGroupA},   {9, "正向有功总电能(kWh)", kGroupC},
    {3, "A相电流(A)", kGroupA},   {4, "B相电流(A)", kGroupA},
    {5, "C相电流(A)", kGroupA},   {10, "反向有功总电能(kWh)", kGroupC},
    {6, "A相功率(W)", kGroupB},   {7, "B相功率(W)", kGroupB},
    {8, "C相功率(W)", kGroupB},   {11, "有功总电能(kWh)", kGroupC},
    {12, "有功功率(W)", kGroupA}, {13, "无功功率(Var)", kGroupA},
    {14, "视在功率(W)", kGroupA}, {15, "功率因数", kGroupA},
};

}  // namespace

MeasureForm::MeasureForm(const Variant& variant, FormRegistry& registry, ProgramState& state,
                         Clock& clock, Dialogs& dialogs, Form1& portSetup, DetectionForm& detection,
                         const Settings& settings)
    : Form(registry, variant.name),
      Timer1(clock, 1000, true),
      Timer2(clock, 100, true),
      Timer3(clock, 500, true),
      variant_(variant),
      state_(state),
      clock_(clock),
      dialogs_(dialogs),
      portSetup_(portSetup),
      detection_(detection) {
  setWindowTitle(variant_.caption);
  buildControls(settings);
  buildMenus();
  connectHandlers();
  ResizeCentred(this, 524, 580);
}

MeasureForm::~MeasureForm() = default;

TextBox* MeasureForm::addScaleBox(QBoxLayout* row, QWidget* parent, const char* name,
                                  const char* caption, const char* text, bool locked) {
  // The box is parented to the body widget, so Qt's parent ownership frees it along with the
  // window.
  auto* box = new TextBox(QString::fromLatin1(name), parent);
  box->setText(QString::fromUtf8(text));
  box->setLocked(locked);
  box->setAlignment(Qt::AlignCenter);
  box->setMaximumWidth(56);
  row->addWidget(new QLabel(QString::fromUtf8(caption), parent));
  row->addWidget(box);
  return box;
}

void MeasureForm::buildControls(const Settings& settings) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);

  // Title, with the address list at its right.
  auto* top = new QHBoxLayout;
  Label1 = new QLabel(variant_.title, body);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  QFont titleFont = ChineseFont(QStringLiteral("幼圆"), 15);
  titleFont.setBold(true);
  Label1->setFont(titleFont);
  top->addWidget(Label1, 1);
  top->addWidget(new QLabel(QStringLiteral("地址："), body));
  Combo1 = new ListBox(QStringLiteral("Combo1"), body);
  Combo1->setMinimumWidth(64);
  top->addWidget(Combo1);
  column->addLayout(top);

  // Ranges, ratios and the frequency.
  auto* scaleRow = new QHBoxLayout;
  Text3 = addScaleBox(scaleRow, body, "Text3", "电压量程", "250", true);
  Text4 = addScaleBox(scaleRow, body, "Text4", "电流量程", "5", true);
  Text5 = addScaleBox(scaleRow, body, "Text5", "电压变比", "1", false);
  Text6 = addScaleBox(scaleRow, body, "Text6", "电流变比", "1", false);
  Text7 = addScaleBox(scaleRow, body, "Text7", "频率(Hz)", "", true);
  scaleRow->addStretch();
  column->addLayout(scaleRow);

  // The readings, each caption above its box.
  auto* frame1 = new QGroupBox(body);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* grid = new QGridLayout(frame1);
  for (std::size_t i = 0; i < variant_.grid.size(); ++i) {
    const Cell& cell = variant_.grid[i];
    // Each grid item takes two layout rows, the caption over its box. With four columns, item 5
    // lands at row 2, column 1, and its box at row 3.
    const int row = static_cast<int>(i) / variant_.columns * 2;
    const int col = static_cast<int>(i) % variant_.columns;
    auto* caption = new QLabel(QString::fromUtf8(cell.caption), frame1);
    caption->setAlignment(Qt::AlignCenter);
    auto* box = new TextBox(QStringLiteral("Text1(%1)").arg(cell.box), frame1);
    box->setLocked(true);
    box->setAlignment(Qt::AlignCenter);
    grid->addWidget(caption, row, col);
    grid->addWidget(box, row + 1, col);
    // Text1 is indexed by the cell's box number, not by its grid position, so the box numbers from
    // the decoders reach the right widget.
    Text1[static_cast<std::size_t>(cell.box)] = box;
  }
  column->addWidget(frame1);

  // The message log with its buttons stacked at its right.
  auto* logRow = new QHBoxLayout;
  Text2 = new RichTextBox(QStringLiteral("Text2"), body);
  logRow->addWidget(Text2, 1);
  auto* logSide = new QVBoxLayout;
  Command1 = new CommandButton(QStringLiteral("Command1"), QStringLiteral("开始采集"), body);
  Check1 = new CheckBox(QStringLiteral("Check1"), QStringLiteral("显示报文"), body);
  Check1->setValue(true);
  Command3 = new CommandButton(QStringLiteral("Command3"), QStringLiteral("清空报文"), body);
  logSide->addWidget(Command1);
  logSide->addWidget(Check1);
  logSide->addWidget(Command3);
  logSide->addStretch();
  logRow->addLayout(logSide);
  column->addLayout(logRow, 1);

  Pictures = new ProductPictures(body);
  column->addWidget(Pictures);
  setCentralWidget(body);

  StatusBar1 = AddMainStatusBar(this, QString(), QString::fromStdString(settings.makerName));
}

void MeasureForm::buildMenus() {
  menuBar = new MenuBar(this);
  Menu1_2 = menuBar->addCommand(QStringLiteral("Menu1_2"), QStringLiteral("返回"));
  // Copies the port and model menu actions into this window's PortAndModelMenus base, which makes
  // Menu2, Menu3 and the items disabled below usable here.
  static_cast<PortAndModelMenus&>(*this) = AddPortAndModelMenus(menuBar);
  Menu4 = menuBar->addCommand(variant_.deviceMenuName, QStringLiteral("设备检测"));
  Menu6 = menuBar->addCommand(QStringLiteral("Menu6"), QStringLiteral("参数设置"));
  Menu4_3 = menuBar->addCommand(QStringLiteral("Menu4_3"), QStringLiteral("设备校准"));
  Menu5 = menuBar->addCommand(QStringLiteral("Menu5"), QStringLiteral("关于"));
  // Only the detection windows lead to these.
  for (QAction* item : {Menu2_1, Menu3_1, Menu3_2, Menu4}) item->setEnabled(false);
  Menu2->setEnabled(false);
  Menu3->setEnabled(false);
  setMenuBar(menuBar);
}

void MeasureForm::connectHandlers() {
  // One handler both starts and stops acquisition.
  connect(Command1, &QPushButton::clicked, this, &MeasureForm::switchAcquisition);
  connect(Command3, &QPushButton::clicked, this, [this] { Text2->setText(QString()); });
  // A box's key handler and change handler share one flag: cBadKey3 for Text3, and so on through
  // Text6.
  connect(Text3, &TextBox::keyPressed, this, [this](int k) { boxKey(cBadKey3, k); });
  connect(Text4, &TextBox::keyPressed, this, [this](int k) { boxKey(cBadKey4, k); });
  connect(Text5, &TextBox::keyPressed, this, [this](int k) { boxKey(cBadKey5, k); });
  connect(Text6, &TextBox::keyPressed, this, [this](int k) { boxKey(cBadKey6, k); });
  connect(Text3, &TextBox::changed, this,
          [this] { boxChanged(Text3, measure::kVoltRangeRule, cBadKey3); });
  connect(Text4, &TextBox::changed, this,
          [this] { boxChanged(Text4, measure::kCurrRangeRule, cBadKey4); });
  connect(Text5, &TextBox::changed, this,
          [this] { boxChanged(Text5, measure::kVoltRatioRule, cBadKey5); });
  connect(Text6, &TextBox::changed, this,
          [this] { boxChanged(Text6, measure::kCurrRatioRule, cBadKey6); });
  // Return goes to the detection window. The parameter menu goes to params_, which leaveTo ignores
  // when it is null.
  connect(Menu1_2, &QAction::triggered, this, [this] { leaveTo(&detection_); });
  connect(Menu6, &QAction::triggered, this, [this] { leaveTo(params_); });
  connect(Menu4_3, &QAction::triggered, this, &MeasureForm::calibrate);
  connect(Menu5, &QAction::triggered, this, [this] {
    // about_ is optional; when it is unset, the menu does nothing.
    if (about_) about_();
  });
  Timer1.onTick = [this] { pollTick(); };
  // Off, the poll tick only switches off a pending time-out (three-phase).
  Timer1.setIdleWhile(
      [this] { return cStep == 0 && (!variant_.pollStopsTimeout || !Timer3.Enabled()); });
  Timer2.onTick = [this] { answerTick(); };
  // Timer2 stays idle unless cRxReady is 1 and cWindow names this window, which onActivate sets.
  Timer2.setIdleWhile(
      [this] { return state_.cRxReady != 1 || state_.cWindow != variant_.windowNumber; });
  Timer3.onTick = [this] { timeoutTick(); };
}

void MeasureForm::onActivate() {
  // Claims the shared window number, which Timer2's idle test and stopOnLineLoss both compare
  // against.
  state_.cWindow = variant_.windowNumber;
  setPanelIf(StatusBar1, 1, PortPanelText(portSetup_.MSComm1.CommPort()));
  setPanelIf(StatusBar1, 2, RatePanelText(portSetup_.MSComm1.Settings()));
  setPanelIf(StatusBar1, 3, ProtocolPanelText(protocol()));
  // Only the hexadecimal protocol brings the frequency.
  if (variant_.threePhase && (protocol() == 1 || protocol() == 3)) Text7->setText(QString());
  Combo1->Clear();
  // Lists the first cModCount entries of ModAddr. With none, the list stays empty and no index is
  // chosen.
  for (int i = 0; i < state_.cModCount; ++i)
    Combo1->AddItem(QString::number(state_.ModAddr[static_cast<std::size_t>(i)]));
  if (Combo1->ListCount() > 0) Combo1->setListIndex(0);
}

void MeasureForm::switchAcquisition() {
  // A cStep of 0 means stopped; any other value counts as running for this toggle.
  const bool starting = cStep == 0;
  // When RefusedForLostLine refuses a start, nothing is changed.
  if (starting && RefusedForLostLine(portSetup_.MSComm1, dialogs_)) return;
  cStep = starting ? 1 : 0;
  if (starting) paceToLine();
  Command1->setText(starting ? QStringLiteral("停止采集") : QStringLiteral("开始采集"));
  // While acquisition runs, the range boxes, the ratio boxes and the address list are disabled, so
  // the user cannot change the scale or the address in the middle of polling.
  for (QWidget* w :
       {static_cast<QWidget*>(Text3), static_cast<QWidget*>(Text4), static_cast<QWidget*>(Text5),
        static_cast<QWidget*>(Text6), static_cast<QWidget*>(Combo1)})
    w->setEnabled(!starting);
  Menu1_2->setEnabled(!starting);
  Menu6->setEnabled(!starting);
  // Stopping also sets the shared cWait to 0; starting leaves it as it was.
  if (!starting) state_.cWait = 0;
}

void MeasureForm::stopOnLineLoss() {
  // Acts only for the window in front and only while acquisition runs; otherwise a lost line
  // changes nothing here.
  if (state_.cWindow == variant_.windowNumber && cStep != 0) switchAcquisition();
}

void MeasureForm::leaveTo(Form* target) {
  // A null target, such as an unset params_, does nothing.
  if (!target) return;
  if (target == &detection_) {
    registry().hideForm(*this);
    registry().showForm(*target);
  } else {
    registry().showForm(*target);
    registry().hideForm(*this);
  }
  // An optional callback; when it is unset it is skipped.
  if (hideLoginAndCalibration_) hideLoginAndCalibration_();
  Menu4_3->setEnabled(true);
}

void MeasureForm::calibrate() {
  // Calibration speaks the hexadecimal protocol of the three-phase module.
  if (variant_.threePhase && protocol() != 2) {
    // The three-phase window needs protocol 2 before calibration. The single-phase window always
    // goes on to login.
    dialogs_.messageBox(QStringLiteral("请采用十六进制通讯执行校准操作！"));
    return;
  }
  if (login_) login_();
}

bool MeasureForm::onCloseRequest() {
  // A running acquisition blocks closing outright, before any confirmation is asked.
  if (cStep != 0) {
    dialogs_.messageBox(QStringLiteral("请停止采集后，再退出！"));
    return false;
  }
  if (dialogs_.messageBox(QStringLiteral("确认退出"), QStringLiteral("确认退出"),
                          MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok)
    return false;
  // endProgram is reached only after Ok. Cancel returns false and the window stays open.
  registry().endProgram();
  return true;
}

void MeasureForm::clearGroups(std::uint8_t groups) {
  // Clears every grid box whose group shares a bit with groups; group A also clears the frequency
  // box.
  for (const Cell& cell : variant_.grid)
    if (cell.group & groups) Text1[static_cast<std::size_t>(cell.box)]->setText(QString());
  if (groups & kGroupA) Text7->setText(QString());
}

// The single-phase variant: nine cells in three columns make three caption-and-box pairs of rows.
Form4::Form4(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, DetectionForm& detection, const Settings& settings)
    : MeasureForm({false, 4, QStringLiteral("Form4"), QStringLiteral("T6512K——设备检测"),
                   QStringLiteral("T6512K 单相电参数测量模块"), QStringLiteral("Menu4_1"),
                   kSingleGrid, 3, true, false},
                  registry, state, clock, dialogs, portSetup, detection, settings) {}

// The three-phase variant: sixteen cells in four columns give four pairs, which is eight layout
// rows.
Form5::Form5(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
             Form1& portSetup, DetectionForm& detection, const Settings& settings)
    : MeasureForm({true, 5, QStringLiteral("Form5"), QStringLiteral("T6534K——设备检测"),
                   QStringLiteral("T6534K 三相电参数测量模块"), QStringLiteral("Menu4_2"),
                   kThreeGrid, 4, false, true},
                  registry, state, clock, dialogs, portSetup, detection, settings) {}

}  // namespace km52t
