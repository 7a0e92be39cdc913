// The input boxes: key flags, the change rule of Text1, the ratio boxes and
// the auto-upload check box.

#include "params/param_box_rules.h"
#include "params/params_form.h"

namespace km52t {
namespace {

const params::BoxRange* const kRanges[] = {&params::kAddressRange, &params::kVoltRatioRange,
                                           &params::kCurrRatioRange, &params::kAutoUploadRange};

bool isDigit(int keyAscii) {
  return keyAscii >= '0' && keyAscii <= '9';
}

}  // namespace

void ParamsForm::keyTyped(std::uint8_t& flag, int keyAscii) {
  flag = isDigit(keyAscii) ? 0 : 1;
}

void ParamsForm::fixRange(std::size_t index) {
  TextBox* b = Text1[index];
  if (const auto fixed = params::RangeFix(b->Text().toStdString(), *kRanges[index]))
    b->setText(QString::fromStdString(*fixed));
}

// A text set here is a change of its own and runs this rule, nested, before
// the remaining steps go on.
void ParamsForm::text1Changed(std::size_t index) {
  if (index <= 2 && cBadKey[index] == 1) Text1[index]->setText(QStringLiteral("1"));
  if (index == 3) {
    if (cBadKey[3] == 1)
      Text1[3]->setText(QStringLiteral("10"));
    else
      fixRange(3);
  }
  fixRange(2);
  fixRange(1);
  fixRange(0);
}

void ParamsForm::ratioBoxChanged(TextBox* box, std::uint8_t flag) {
  if (flag == 1) box->setText(QStringLiteral("1"));
}

void ParamsForm::autoUploadClicked() {
  const bool on = Check2->Value();
  Text1[3]->setText(on ? QStringLiteral("10") : QStringLiteral("0"));
  Text1[3]->setEnabled(on);
}

}  // namespace km52t
