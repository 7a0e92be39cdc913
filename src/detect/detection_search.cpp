// The address search: one model request per second over a range of addresses.

#include "detect/detection_form.h"
#include "detect/range_rule.h"
#include "link/ascii_frames.h"
#include "link/hex_frames.h"
#include "link/log_line.h"
#include "link/modbus_frames.h"
#include "shared/decimal_text.h"

namespace km52t {

void DetectionForm::rangeChanged(TextBox* box) {
  if (const auto fixed = RangeCorrection(box->Text().toStdString()))
    box->setText(QString::fromStdString(*fixed));
}

void DetectionForm::startSearch() {
  if (refusedStart()) return;
  state_.cModCount = 0;
  const int first = RangeAddress(Text1->Text().toStdString());
  const int last = RangeAddress(Text2->Text().toStdString());
  if (first > last) {
    dialogs_.messageBox(QStringLiteral("输入的搜索地址范围错误！\r\n请重新输入！"),
                        QStringLiteral("地址范围错误"), MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }

  // An end timer left by an earlier answer would stop this search.
  Timer3.setEnabled(false);
  setExchangeLock(true);
  Command2->setEnabled(true);
  setDeviceMenus(false);
  Text1->setEnabled(false);
  Text2->setEnabled(false);

  Text3->setText(QString());
  Text4->setText(QString());
  cRun = 1;
  cRunCount = static_cast<std::uint8_t>(first);
}

Bytes DetectionForm::searchRequest(std::uint8_t address) const {
  switch (protocol()) {
    case 1:
      return ascii::ReadModel(address);
    case 2:
      return hexp::ReadAddress(address);
    default:
      return modbus::ReadModel(address);
  }
}

void DetectionForm::searchTick() {
  if (cRun != 1) return;
  const double last = ReadDecimal(Text2->Text().toStdString()).value_or(0.0);
  if (cRunCount >= last + 1) {
    stopSteps();
    return;
  }

  const Bytes request = searchRequest(cRunCount);
  send(request, [&](TimeOfDay now) {
    return protocol() == 1 ? TxCharLine(request, now) : TxJoinedLine(request, now);
  });

  if (cRunCount == 255)
    stopSteps();
  else
    ++cRunCount;
}

void DetectionForm::setExchangeLock(bool locked) {
  Command1->setEnabled(!locked);
  Command3->setEnabled(!locked);
  if (variant_.threePhase) {
    Option1->setEnabled(!locked);
    Option2->setEnabled(!locked);
    Option3->setEnabled(!locked);
  }
  Menu1->setEnabled(!locked);
  Menu2->setEnabled(!locked);
  Menu3->setEnabled(!locked);
}

void DetectionForm::stopSteps() {
  setExchangeLock(false);
  Command2->setEnabled(false);
  Text1->setEnabled(true);
  Text2->setEnabled(true);
  cRun = 0;
  setDeviceMenus(state_.cModCount != 0);
}

// Running is what the close box sees: a search or a query locks the start
// button until its end. A query's scan ends as its last rate would end it,
// back on the port's rate; left as it was, it would go on when the window is
// next active. A pending end timer would only repeat the stop.
void DetectionForm::stopOnLineLoss() {
  if (state_.cWindow != variant_.windowNumber || Command1->isEnabled()) return;
  if (state_.cQuery == 1) {
    portSetup_.MSComm1.setSettings(state_.ComSettings);
    setRatePanel(state_.ComSettings);
    state_.cQuery = 0;
    state_.cQueryCount = 0;
  }
  Timer3.setEnabled(false);
  stopSteps();
}

}  // namespace km52t
