/*
 * Builds the calibration window and turns each button click into one calibration frame written to
 * the port. Fourteen buttons send a frame that depends only on their command. The phase and power
 * buttons first read the channel box and the value box, check them against 255 and their own
 * maximum, and build a frame from both numbers. Each send is refused while the line is lost, and
 * each built frame is stored in its member before it is written. Wrong box contents are marked and
 * explained in Label4 until the box is edited.
 */
#include "calib/calibration_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "calib/cal_frames.h"
#include "calib/cal_value.h"
#include "link/port_setup/lost_line.h"
#include "toolkit/chinese_font.h"
#include "toolkit/form_registry.h"

namespace km52t {
namespace {

// Largest number the phase button accepts in the value box; readBoxes gives the channel box the
// same bound of 255.
constexpr long long kPhaseMax = 255;
// Largest number the power button accepts in the value box.
constexpr long long kPowerMax = 16777215;

// Makes a group box with an object name, owned by parent, so it can be found by that name.
QGroupBox* frame(const QString& name, const QString& caption, QWidget* parent) {
  auto* f = new QGroupBox(caption, parent);
  f->setObjectName(name);
  return f;
}

}  // namespace

// The controls must exist before connectHandlers runs, because it connects their pointers; after
// that the window gets its fixed size and place.
Form6::Form6(FormRegistry& registry, MSComm& port, Dialogs& dialogs)
    : PopupForm(registry, QStringLiteral("Form6")), port_(port), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("模块校准"));
  buildControls();
  connectHandlers();
  setFixedSize(330, 601);
  placeOnScreen(1004, 159);
}

void Form6::buildControls() {
  auto* body = new QWidget(this);
  // Every button is owned by body, so it is destroyed with the window.
  auto button = [body](const char* name, const QString& caption) {
    return new CommandButton(QString::fromLatin1(name), caption, body);
  };
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(8, 8, 8, 8);

  Label3 = new QLabel(QStringLiteral("电能测量模块校准"), body);
  Label3->setObjectName(QStringLiteral("Label3"));
  QFont heading = ChineseFont(QStringLiteral("幼圆"), 15);
  heading.setBold(true);
  Label3->setFont(heading);
  Label3->setAlignment(Qt::AlignCenter);
  column->addWidget(Label3);

  // Puts the given widgets into a vertical layout owned by the frame and returns the frame, so one
  // expression can build a frame and place it in the grid.
  auto stack = [](QGroupBox* f, std::initializer_list<QWidget*> items) {
    auto* v = new QVBoxLayout(f);
    for (QWidget* w : items) v->addWidget(w);
    return f;
  };
  Command8 = button("Command8", QStringLiteral("停止能量计算"));
  Command9 = button("Command9", QStringLiteral("初始化电压通道"));
  Command10 = button("Command10", QStringLiteral("初始化电流通道"));
  Command2 = button("Command2", QStringLiteral("直流偏移电压校准"));
  Command3 = button("Command3", QStringLiteral("交流增益电压校准"));
  Command4 = button("Command4", QStringLiteral("交流偏移电压校准"));
  Command5 = button("Command5", QStringLiteral("直流偏移电流校准"));
  Command6 = button("Command6", QStringLiteral("交流增益电流校准"));
  Command7 = button("Command7", QStringLiteral("交流偏移电流校准"));
  Command11 = button("Command11", QStringLiteral("相位校准"));
  Command17 = button("Command17", QStringLiteral("功率校准"));
  Command12 = button("Command12", QStringLiteral("保存电压电流校准"));
  Command13 = button("Command13", QStringLiteral("保存相位功率校准"));
  Command14 = button("Command14", QStringLiteral("读取EEPROM数据"));
  Command15 = button("Command15", QStringLiteral("清除EEPROM数据"));
  Command16 = button("Command16", QStringLiteral("复  位"));
  Command1 = button("Command1", QStringLiteral("关  闭"));

  auto* grid = new QGridLayout;
  grid->addWidget(
      stack(frame("Frame3", QStringLiteral("设备初始化"), body), {Command8, Command9, Command10}),
      0, 0);

  QGroupBox* frame4 = frame("Frame4", QStringLiteral("相位校准"), body);
  auto* phase = new QGridLayout(frame4);
  Text1 = new TextBox(QStringLiteral("Text1"), frame4);
  Text2 = new TextBox(QStringLiteral("Text2"), frame4);
  // Both boxes start at "0", and boxChanged puts "0" back whenever a box is emptied.
  for (TextBox* t : {Text1, Text2}) {
    t->setText(QStringLiteral("0"));
    t->setAlignment(Qt::AlignCenter);
  }
  auto* label1 = new QLabel(QStringLiteral("校准数值："), frame4);
  auto* label2 = new QLabel(QStringLiteral("校准通道："), frame4);
  label1->setObjectName(QStringLiteral("Label1"));
  label2->setObjectName(QStringLiteral("Label2"));
  phase->addWidget(label1, 0, 0, 1, 2);
  phase->addWidget(Text1, 1, 0, 1, 2);
  phase->addWidget(label2, 2, 0, 1, 2);
  phase->addWidget(Text2, 3, 0, 1, 2);
  phase->addWidget(Command11, 4, 0);
  phase->addWidget(Command17, 4, 1);
  grid->addWidget(frame4, 0, 1);

  grid->addWidget(
      stack(frame("Frame1", QStringLiteral("电压通道校准"), body), {Command2, Command3, Command4}),
      1, 0);
  grid->addWidget(
      stack(frame("Frame2", QStringLiteral("电流通道校准"), body), {Command5, Command6, Command7}),
      1, 1);
  // Two columns of one width.
  for (int c : {0, 1}) {
    grid->setColumnMinimumWidth(c, 150);
    grid->setColumnStretch(c, 1);
  }
  column->addLayout(grid);

  // Puts two buttons side by side in a new frame; it is used for the two save buttons and the two
  // EEPROM buttons.
  auto side = [body](const char* name, const QString& caption, CommandButton* a, CommandButton* b) {
    QGroupBox* f = frame(QString::fromLatin1(name), caption, body);
    auto* h = new QHBoxLayout(f);
    h->addWidget(a);
    h->addWidget(b);
    return f;
  };
  column->addWidget(side("Frame6", QStringLiteral("保存校准值"), Command12, Command13));
  column->addWidget(side("Frame5", QStringLiteral("EEPROM操作"), Command14, Command15));

  // Starts empty; readBoxes writes why a phase or power click sent nothing, and a later accepted
  // click or an edit of a box clears it.
  Label4 = new QLabel(body);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignCenter);
  Label4->setStyleSheet(QStringLiteral("color: #c00000;"));
  column->addWidget(Label4);
  // The stretch pushes the reset and close row down to the lower edge of the fixed-size window.
  column->addStretch();

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Command16);
  bottom->addStretch();
  bottom->addWidget(Command1);
  column->addLayout(bottom);
  setCentralWidget(body);
}

void Form6::connectHandlers() {
  using cal::CalCommand;
  // Each entry ties a button to the command whose frame it sends; the entries are independent, so
  // their order does not matter.
  const std::pair<CommandButton*, CalCommand> plain[] = {
      {Command8, CalCommand::CalStopEnergy},      {Command2, CalCommand::CalVoltDcOffset},
      {Command3, CalCommand::CalVoltAcGain},      {Command4, CalCommand::CalVoltAcOffset},
      {Command5, CalCommand::CalCurrDcOffset},    {Command6, CalCommand::CalCurrAcGain},
      {Command7, CalCommand::CalCurrAcOffset},    {Command12, CalCommand::CalSaveVoltCurr},
      {Command13, CalCommand::CalSavePhasePower}, {Command16, CalCommand::CalReset},
      {Command14, CalCommand::CalReadEeprom},     {Command15, CalCommand::CalClearEeprom},
      {Command9, CalCommand::CalInitVolt},        {Command10, CalCommand::CalInitCurr},
  };
  // The command is captured by value, so each lambda keeps its own entry's command after the loop
  // ends.
  for (const auto& [b, code] : plain)
    connect(b, &QPushButton::clicked, this, [this, c = code] { sendPlain(c); });
  connect(Command11, &QPushButton::clicked, this, &Form6::sendPhase);
  connect(Command17, &QPushButton::clicked, this, &Form6::sendPower);
  // The close button hides the window through the registry and then tells the owner, which is the
  // same call onCloseRequest makes for the close box.
  connect(Command1, &QPushButton::clicked, this, [this] {
    registry().hideForm(*this);
    if (onClosed) onClosed();
  });
  connect(Text1, &TextBox::changed, this, [this] { boxChanged(Text1); });
  connect(Text2, &TextBox::changed, this, [this] { boxChanged(Text2); });
}

// The owner is told before the base class decides the close, whatever it decides.
bool Form6::onCloseRequest() {
  if (onClosed) onClosed();
  return PopupForm::onCloseRequest();
}

void Form6::sendPlain(cal::CalCommand code) {
  if (RefusedForLostLine(port_, dialogs_)) return;
  // A command for which CalPlain gives no frame sends nothing and shows no message.
  if (const auto f = cal::CalPlain(code)) {
    CalCmd = *f;
    send(CalCmd);
  }
}

void Form6::sendPhase() {
  sendValued(kPhaseMax, &cal::CalPhase, PhaseCmd);
}

void Form6::sendPower() {
  sendValued(kPowerMax, &cal::CalPower, PowerCmd);
}

// Phase and power share these steps: lost-line check, box reading, building, storing into buffer,
// writing. Example: with channel "2" and value "300", power writes CalPower(2, 300), while phase
// rejects 300 because it is above 255 and writes nothing.
void Form6::sendValued(long long maxValue, Builder build, Bytes& buffer) {
  // The lost line is told before the boxes are looked at.
  if (RefusedForLostLine(port_, dialogs_)) return;
  const auto n = readBoxes(maxValue);
  if (!n) return;
  // If the builder gives no frame, buffer keeps its old contents and nothing is sent.
  if (const auto f = build(n->channel, n->value)) {
    buffer = *f;
    send(buffer);
  }
}

void Form6::send(const Bytes& frame) {
  port_.Output(frame);
}

std::optional<Form6::Numbers> Form6::readBoxes(long long maxValue) {
  // The channel box is read first.
  const auto channel = cal::WholeNumber(Text2->Text().toStdString(), 255);
  const auto value = cal::WholeNumber(Text1->Text().toStdString(), maxValue);
  // Both boxes are parsed and marked before either is reported, so Label4 names only the channel
  // error even when both are wrong. Example: channel "300" and value "x" marks both boxes and
  // shows the channel message.
  markBox(Text2, !channel);
  markBox(Text1, !value);
  if (!channel) {
    Label4->setText(QStringLiteral("校准通道应为0到255的整数，未发送"));
    return std::nullopt;
  }
  if (!value) {
    // The upper bound in the message comes from the caller: 255 for phase, kPowerMax for power.
    Label4->setText(QStringLiteral("校准数值应为0到%1的整数，未发送").arg(maxValue));
    return std::nullopt;
  }
  // An old reason is removed only once both numbers pass and the send goes ahead.
  Label4->clear();
  return Numbers{*channel, *value};
}

void Form6::boxChanged(TextBox* box) {
  // An emptied box gets "0" back and returns at once, leaving its mark and Label4 as they were.
  if (box->Text().isEmpty()) {
    box->setText(QStringLiteral("0"));
    return;
  }
  // Any other edit unmarks the box, even if the new text is still not a number; it is checked
  // again only at the next phase or power click.
  markBox(box, false);
  // Label4 is cleared only when neither box is still marked. A box that was never marked has no
  // "wrong" property, and that also counts as not wrong.
  if (Text1->property("wrong") != true && Text2->property("wrong") != true) Label4->clear();
}

void Form6::markBox(TextBox* box, bool wrong) {
  // boxChanged reads this property back; the style only makes it visible.
  box->setProperty("wrong", wrong);
  box->setStyleSheet(wrong ? QStringLiteral("background: #ffd0d0;") : QString());
}

}  // namespace km52t
