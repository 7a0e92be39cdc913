// The poll cycle, the answers it brings, and the time-out that blanks the
// readings of an answer that did not come.

#include "link/baud.h"
#include "link/log_line.h"
#include "measure/measure_form.h"
#include "shared/decimal_text.h"
#include "shared/number_format.h"

namespace km52t {

namespace {

// The log is emptied once it holds more than this many characters.
constexpr qsizetype kLogLimit = 200000;

}  // namespace

const measure::Cycle* MeasureForm::cycle() const {
  return measure::CycleFor(variant_.threePhase, protocol());
}

void MeasureForm::paceToLine() {
  // The port's rate now, which a broadcast query may have changed, and the
  // frame-end gap set when the port was opened.
  lineBaud_ = BaudOfSettings(portSetup_.MSComm1.Settings()).value_or(0);
  lineGapMs_ = portSetup_.Timer1.Interval();
  const measure::Cycle* c = cycle();
  if (c == nullptr) return;
  // A pace that stays keeps the poll timer's phase.
  const int pace = measure::PaceMs(*c, lineBaud_, lineGapMs_);
  if (Timer1.Interval() != pace) Timer1.setInterval(pace);
}

void MeasureForm::pollTick() {
  if (variant_.pollStopsTimeout) Timer3.setEnabled(false);
  if (cStep == 0) return;
  const measure::Cycle* c = cycle();
  if (c == nullptr) return;
  // With no module in the list there is nowhere to send: the tick passes as
  // if no protocol were chosen.
  const std::optional<double> address = ReadDecimal(Combo1->Text().toStdString());
  if (!address || *address < 0 || *address > 255) return;
  if (!c->anyStep && cStep > c->steps.size()) return;
  const measure::PollStep& step = c->steps[c->anyStep ? 0 : cStep - 1u];
  cStep = measure::NextStep(*c, cStep);
  sendRequest(measure::RequestBytes(step.request, static_cast<std::uint8_t>(*address)), c->shape);
  state_.cWait = 1;
  Timer3.setInterval(measure::TimeOutMs(step.request, lineBaud_, lineGapMs_));
  Timer3.setEnabled(true);
}

void MeasureForm::sendRequest(const Bytes& request, measure::TxShape shape) {
  // A device that went away takes nothing until the port is opened again.
  if (portSetup_.MSComm1.LineLost()) return;
  portSetup_.MSComm1.Output(request);
  if (!Check1->Value()) return;
  const TimeOfDay now = clock_.timeOfDay();
  switch (shape) {
    case measure::TxShape::ByteList:
      state_.LogLine = TxByteListLine(request, now);
      break;
    case measure::TxShape::Joined:
      state_.LogLine = TxJoinedLine(request, now);
      break;
    case measure::TxShape::Chars:
      state_.LogLine = TxCharLine(request, now);
      break;
  }
  Text2->append(state_.LogLine);
  Text2->setSelStart(Text2->length());
}

void MeasureForm::answerTick() {
  if (state_.cRxReady != 1 || state_.cWindow != variant_.windowNumber) return;
  if (Text2->length() > kLogLimit) Text2->setText(QString());
  if (const measure::Cycle* c = cycle())
    if (const measure::PollStep* step = measure::AnsweredStep(*c, cStep))
      if (auto decoded =
              measure::DecodeAnswer(step->request, state_.RxBuf, state_.RxFrameLen, scale())) {
        // Only a good answer ends the wait: a module that keeps sending bad
        // frames is blanked by the time-out as a silent one is.
        state_.cWait = 0;
        show(*decoded);
      }
  state_.cRxReady = 0;
}

void MeasureForm::show(const measure::Decoded& d) {
  for (const measure::Reading& r : d.readings) {
    if (r.box == measure::kFreqBox) {
      Text7->setText(QString::fromStdString(variant_.twoDecimalFrequency ? FormatFrequency(r.value)
                                                                         : FormatReading(r.value)));
    } else {
      Text1[static_cast<std::size_t>(r.box)]->setText(
          QString::fromStdString(FormatReading(r.value)));
    }
  }
  if (d.energy) {
    double& fwd = variant_.threePhase ? state_.EnergyFwd : EnergyFwd1;
    double& rev = variant_.threePhase ? state_.EnergyRev : EnergyRev1;
    double& total = variant_.threePhase ? state_.EnergyTotal : EnergyTotal1;
    fwd = d.energy->fwd;
    rev = d.energy->rev;
    total = d.energy->total;
    Text1[9]->setText(QString::fromStdString(FormatReading(fwd)));
    Text1[10]->setText(QString::fromStdString(FormatReading(rev)));
    Text1[11]->setText(QString::fromStdString(FormatReading(total)));
  }
  if (d.scale) {
    // Each box takes its text through its own rule, as typing would.
    Text3->setText(QString::fromStdString(d.scale->vRange));
    Text4->setText(QString::fromStdString(d.scale->iRange));
    Text5->setText(QString::fromStdString(d.scale->vRatio));
    Text6->setText(QString::fromStdString(d.scale->iRatio));
  }
}

void MeasureForm::timeoutTick() {
  Timer3.setEnabled(false);
  if (state_.cWait != 1) return;
  if (const measure::Cycle* c = cycle())
    if (const measure::PollStep* step = measure::AnsweredStep(*c, cStep)) clearGroups(step->blanks);
  state_.cWait = 0;
}

void MeasureForm::boxKey(std::uint8_t& flag, int keyAscii) {
  flag = measure::BadKey(keyAscii) ? 1 : 0;
}

void MeasureForm::boxChanged(TextBox* box, const measure::BoxRule& rule, const std::uint8_t& flag) {
  if (auto text = measure::BoxCorrection(rule, box->Text().toStdString(), flag == 1))
    box->setText(QString::fromStdString(*text));
}

measure::Scale MeasureForm::scale() const {
  auto value = [](const TextBox* box) { return measure::BoxValue(box->Text().toStdString()); };
  return {value(Text3), value(Text4), value(Text5), value(Text6)};
}

}  // namespace km52t
