// The answer decoder: takes the frame handed to this window and reads it as
// the answer to the request pending in cState.

#include <cmath>

#include "link/baud.h"
#include "link/hex_frames.h"
#include "link/log_line.h"
#include "params/param_answers.h"
#include "params/param_box_rules.h"
#include "params/params_form.h"
#include "shared/decimal_text.h"
#include "shared/number_format.h"

namespace km52t {
namespace {

constexpr qsizetype kLogLimit = 20000;

QString decimal(double v) {
  return QString::fromStdString(FormatPlain(v));
}

double boxValue(const TextBox* box) {
  return ReadDecimal(box->Text().toStdString()).value_or(0.0);
}

}  // namespace

void ParamsForm::answerTick() {
  if (state_.cRxReady != 1 || state_.cWindow != variant_.windowNumber) return;
  if (Text2->length() > kLogLimit) Text2->setText(QString());
  const auto len = static_cast<std::size_t>(std::max(state_.RxFrameLen, 0));
  // A state that a step of this tick sets is never one that a later test of
  // the same protocol would take, so the state at the start decides.
  const std::uint8_t pending = cState;
  const std::uint8_t p = protocol();
  if (p >= 1 && p <= 3) {
    if (pending == 3)
      energyAnswer(len);
    else if (pending == 4)
      clearAnswer(len);
    else if (p == 3)
      modbusAnswer(pending, len);
    else if (p == 2)
      hexAnswer(pending, len);
    else
      asciiAnswer(pending, len);
  }
  state_.cRxReady = 0;
}

void ParamsForm::setRateFromCode(std::uint8_t code) {
  if (const auto rate = RateTextOfCode(code)) Combo2->setText(QString::fromStdString(*rate));
}

// Combo1 and the found-address list hold only the module's new address.
void ParamsForm::onlyAddress(const QString& text, std::uint8_t listAddress) {
  Combo1->Clear();
  Combo1->AddItem(text);
  Combo1->setListIndex(0);
  state_.ModAddr[0] = listAddress;
  state_.cModCount = 1;
}

// Parameter answers; the energy states 3 and 4 are the same in every protocol.
void ParamsForm::modbusAnswer(std::uint8_t pending, std::size_t len) {
  const RxBuffer& b = state_.RxBuf;
  switch (pending) {
    case 1: {
      const auto a = params::ModbusParams(variant_.model, b, len);
      if (!a) return;
      Text1[0]->setText(QString::number(a->address));
      if (!singlePhase()) {
        Text3->setText(QString::number(a->vRange));
        Text4->setText(decimal(a->iRange / 10.0));
      }
      Text5->setText(QString::number(a->vRatio));
      Text6->setText(QString::number(a->iRatio));
      setRateFromCode(a->baudCode);
      Text1[1]->setText(Text5->Text());
      Text1[2]->setText(Text6->Text());
      if (singlePhase()) {
        Text1[3]->setText(QString::number(a->autoUpload));
        // The tick follows the value as its rule left it; no click rule runs.
        const bool on = boxValue(Text1[3]) >= 10;
        Check2->setValue(on);
        Text1[3]->setEnabled(on);
      }
      return;
    }
    case 2:
      if (!params::ModbusWriteConfirmed(b, len)) return;
      {
        const QString written = Text1[0]->Text();
        // Both models list the address written: the echo comes from the old
        // address, at which the module no longer answers.
        onlyAddress(written, static_cast<std::uint8_t>(params::WholeValue(written.toStdString())));
      }
      readParams();
      return;
    default:
      return;
  }
}

void ParamsForm::hexAnswer(std::uint8_t pending, std::size_t len) {
  switch (pending) {
    case 1:
      if (const auto address = params::HexShortField(state_.RxBuf, len, 2))
        Text1[0]->setText(QString::number(*address));
      return;
    case 20:
      if (const auto code = params::HexShortField(state_.RxBuf, len, 4)) setRateFromCode(*code);
      return;
    case 2: {
      const auto address = params::HexShortField(state_.RxBuf, len, 2);
      if (!address) return;
      Text1[0]->setText(QString::number(*address));
      onlyAddress(QString::number(*address), *address);
      // The rate chosen now goes to the address the module reported.
      send(hexp::SetBaud(*address, BaudCode(Combo2->Text().toStdString())), 2);
      cState = 20;
      return;
    }
    default:
      return;
  }
}

void ParamsForm::asciiAnswer(std::uint8_t pending, std::size_t len) {
  const RxBuffer& b = state_.RxBuf;
  switch (pending) {
    case 1: {
      const auto a = params::AsciiParams(b, len);
      if (!a) return;
      Text1[0]->setText(QString::number(a->address));
      if (a->baudCode) setRateFromCode(*a->baudCode);
      cState = 0;
      return;
    }
    case 2: {
      // Any frame confirms the write; its rate pair is read when it has one.
      const QString written = Text1[0]->Text();
      onlyAddress(written, static_cast<std::uint8_t>(params::WholeValue(written.toStdString())));
      if (const auto code = params::AsciiRatePair(b, len)) setRateFromCode(*code);
      cState = 0;
      return;
    }
    default:
      return;
  }
}

void ParamsForm::energyAnswer(std::size_t len) {
  const auto counts = params::Energy(protocol(), variant_.model, state_.RxBuf, len);
  if (!counts) return;
  const std::optional<double> vr = ReadDecimal(Text3->Text().toStdString());
  const std::optional<double> vk = ReadDecimal(Text5->Text().toStdString());
  const std::optional<double> ir = ReadDecimal(Text4->Text().toStdString());
  const std::optional<double> ik = ReadDecimal(Text6->Text().toStdString());
  const auto showNone = [this] {
    Text7->setText(QString());
    Text8->setText(QString());
    Text9->setText(QString());
  };
  // No scale without a number in each box: show no energy rather than a wrong one.
  if (!vr || !vk || !ir || !ik) return showNone();
  const double k = *vr * *vk * *ir * *ik;
  const double fwd = params::EnergyKWh(counts->forward, k);
  const double rev = params::EnergyKWh(counts->reverse, k);
  const double total = fwd - rev;
  // Ratios typed without a limit can take the energy past what a double holds.
  if (!std::isfinite(fwd) || !std::isfinite(rev) || !std::isfinite(total)) return showNone();
  state_.EnergyFwd = fwd;
  Text7->setText(QString::fromStdString(FormatReading(state_.EnergyFwd)));
  state_.EnergyRev = rev;
  Text8->setText(QString::fromStdString(FormatReading(state_.EnergyRev)));
  state_.EnergyTotal = total;
  Text9->setText(QString::fromStdString(FormatReading(state_.EnergyTotal)));
}

void ParamsForm::clearAnswer(std::size_t len) {
  if (protocol() == 1) {
    // Any frame counts as the answer of an ASCII clear; there is no re-read.
    Text7->setText(QStringLiteral("0.0"));
    Text8->setText(QStringLiteral("0.0"));
    Text9->setText(QStringLiteral("0.0"));
    return;
  }
  // A MODBUS clear is confirmed only from the address it went to.
  const auto address = moduleAddress();
  if (protocol() == 3 && !address) return;
  if (!params::ClearConfirmed(protocol(), state_.RxBuf, len, address.value_or(0))) return;
  readEnergy();
}

}  // namespace km52t
