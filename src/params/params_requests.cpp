// The four requests of the window, the one routine that sends them, and the
// operation password.

#include "link/ascii_frames.h"
#include "link/baud.h"
#include "link/hex_frames.h"
#include "link/log_line.h"
#include "link/modbus_frames.h"
#include "params/param_box_rules.h"
#include "params/params_form.h"
#include "shared/decimal_text.h"

namespace km52t {
namespace {

std::uint16_t word(const TextBox* box) {
  return static_cast<std::uint16_t>(
      std::min(params::WholeValue(box->Text().toStdString()), 65535u));
}

}  // namespace

std::optional<std::uint8_t> ParamsForm::moduleAddress() const {
  const std::optional<double> v = ReadDecimal(Combo1->Text().toStdString());
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

void ParamsForm::send(const Bytes& frame, std::uint8_t protocol) {
  MSComm& comm = portSetup_.MSComm1;
  // What follows an answer (the hexadecimal rate, a read-back) may find the
  // line gone; it then writes and logs nothing.
  if (comm.LineLost()) return;
  comm.Output(frame);
  if (!Check1->Value()) return;
  const TimeOfDay now = clock_.timeOfDay();
  switch (protocol) {
    case 1:
      state_.LogLine = TxCharLine(frame, now);
      break;
    case 2:
      state_.LogLine = TxJoinedLine(frame, now);
      break;
    default:
      state_.LogLine = TxByteListLine(frame, now);
      break;
  }
  Text2->append(state_.LogLine);
  Text2->setSelStart(Text2->length());
}

// Without an address in the list (the window was opened before a module was
// found) no request can be built: nothing goes out, as with no protocol.
void ParamsForm::request(std::uint8_t pending, const FrameBuilder& build) {
  const std::uint8_t p = protocol();
  const auto address = moduleAddress();
  if (address && p >= 1 && p <= 3) {
    send(build(p, *address), p);
    cState = pending;
  }
}

void ParamsForm::readParams() {
  request(1, [this](std::uint8_t p, std::uint8_t a) {
    if (p == 3) return modbus::ReadParams(variant_.model, a);
    return p == 1 ? ascii::ReadParams(a) : hexp::ReadAddress(a);
  });
  lockButtons();
}

void ParamsForm::writeParams() {
  const double newAddress = ReadDecimal(Text1[0]->Text().toStdString()).value_or(0.0);
  if (newAddress < 1 || newAddress > 250) {
    showRateOfPort();
    Text1[0]->setText(Combo1->Text());
    dialogs_.messageBox(QStringLiteral("警告，输入的数值超出地址可设置的范围！"));
    return;
  }
  const auto na = static_cast<std::uint8_t>(newAddress);
  const std::uint8_t code = BaudCode(Combo2->Text().toStdString());
  request(2, [&](std::uint8_t p, std::uint8_t a) {
    if (p == 3) {
      modbus::WriteParamsValues v;
      v.newAddress = na;
      v.baudCode = code;
      v.voltRatio = word(Text1[1]);
      v.currRatio = word(Text1[2]);
      v.autoUpload = Text1[3] ? word(Text1[3]) : 0;
      return modbus::WriteParams(variant_.model, a, v);
    }
    // The hexadecimal rate follows once the module has taken its new address.
    return p == 1 ? ascii::WriteParams(a, na, code) : hexp::SetAddress(a, na);
  });
  lockButtons();
}

void ParamsForm::readEnergy() {
  request(3, [this](std::uint8_t p, std::uint8_t a) {
    if (p == 3) return modbus::ReadEnergy(variant_.model, a);
    return p == 1 ? ascii::ReadEnergy(a) : hexp::ReadAll(a);
  });
  lockButtons();
}

void ParamsForm::clearEnergy() {
  request(4, [](std::uint8_t p, std::uint8_t a) {
    if (p == 3) return modbus::ClearEnergy(a);
    return p == 1 ? ascii::ClearEnergy(a) : hexp::ClearEnergy(a);
  });
  // Every clear needs the password again.
  Command2->setEnabled(false);
  lockButtons();
}

void ParamsForm::enterPassword() {
  // Compared with the stored hash at once and kept nowhere.
  const bool right = settings_.operationPasswordMatches(
      dialogs_
          .inputBox(QStringLiteral("请输入操作密码："), QStringLiteral("操作密码输入"), QString(),
                    InputEcho::Masked)
          .toStdString());
  Command2->setEnabled(right);
  if (!right) dialogs_.messageBox(QStringLiteral("输入的操作密码错误！"));
}

}  // namespace km52t
