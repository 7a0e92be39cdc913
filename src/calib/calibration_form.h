#pragma once
// Form6, the calibration window: each button writes one raw calibration frame
// to the port and nothing more. No answer is awaited and nothing is logged.

#include <QLabel>
#include <functional>

#include "calib/cal_frames.h"
#include "link/bytes.h"
#include "link/serial/mscomm.h"
#include "toolkit/command_button.h"
#include "toolkit/dialogs.h"
#include "toolkit/popup_form.h"
#include "toolkit/text_box.h"

namespace km52t {

class Form6 : public PopupForm {
  Q_OBJECT
 public:
  Form6(FormRegistry& registry, MSComm& port, Dialogs& dialogs);

  // "关  闭" or the close box.
  std::function<void()> onClosed;

  QLabel* Label3;  // heading
  TextBox* Text1;  // calibration value
  TextBox* Text2;  // calibration channel
  QLabel* Label4;  // why a click sent nothing
  CommandButton* Command1;
  CommandButton* Command2;
  CommandButton* Command3;
  CommandButton* Command4;
  CommandButton* Command5;
  CommandButton* Command6;
  CommandButton* Command7;
  CommandButton* Command8;
  CommandButton* Command9;
  CommandButton* Command10;
  CommandButton* Command11;
  CommandButton* Command12;
  CommandButton* Command13;
  CommandButton* Command14;
  CommandButton* Command15;
  CommandButton* Command16;
  CommandButton* Command17;

  // The frames last built, each filled completely before it is written.
  Bytes CalCmd;
  Bytes PhaseCmd;
  Bytes PowerCmd;

 protected:
  bool onCloseRequest() override;

 private:
  void buildControls();
  void connectHandlers();
  void sendPlain(cal::CalCommand code);
  void sendPhase();
  void sendPower();
  using Builder = std::optional<Bytes> (*)(long long channel, long long value);
  void sendValued(long long maxValue, Builder build, Bytes& buffer);
  // The one way out to the line: while the line is lost nothing is written.
  void send(const Bytes& frame);

  // The numbers of the two boxes, or nothing with the boxes marked and the
  // reason shown.
  struct Numbers {
    long long channel;
    long long value;
  };
  std::optional<Numbers> readBoxes(long long maxValue);
  void boxChanged(TextBox* box);
  void markBox(TextBox* box, bool wrong);

  MSComm& port_;
  Dialogs& dialogs_;
};

}  // namespace km52t
