#pragma once
// Form1, the port set-up window: the program's first window. It owns the one
// serial port and the frame timer for the whole run and is hidden, never
// closed, once the port is open.

#include <functional>
#include <memory>

#include "link/port_setup/reception.h"
#include "link/port_setup/window_logs.h"
#include "link/serial/mscomm.h"
#include "link/serial/port_map.h"
#include "shared/program_state.h"
#include "toolkit/clock.h"
#include "toolkit/command_button.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/timer.h"

namespace km52t {

class Form1 : public Form {
  Q_OBJECT
 public:
  Form1(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        std::unique_ptr<SerialDevice> device, const PortMap& ports, const WindowLogs& logs);
  ~Form1() override;

  // The detection windows OK leads to (T6512K, T6534K). Without them OK ends
  // with the port open and this window hidden.
  void setDetectionWindows(Form* single, Form* three) {
    single_ = single;
    three_ = three;
  }

  // What a lost line ends (a search, a query, acquisition), before the loss
  // is told, so that "串口设置" is in reach when the message says to use it.
  void setLineLossAction(std::function<void()> stop) { lineLossAction_ = std::move(stop); }

  void ComTR() { reception_.ComTR(); }

  MSComm MSComm1;
  Timer Timer1;  // frame timer
  ListBox* Combo1;
  ListBox* Combo2;
  ListBox* Combo3;
  CommandButton* Command2;  // OK
  CommandButton* Command1;  // Cancel

  Reception& reception() { return reception_; }

 protected:
  void onActivate() override;
  bool onCloseRequest() override;

 private:
  void applyAndOpen();
  // Any failure of opening but "in use" and "no such port": which device, why,
  // and the group to join when the permission was refused.
  void tellOpenFailure();
  void receiveEvent();
  void tellLineLost();

  ProgramState& state_;
  Dialogs& dialogs_;
  Reception reception_;
  Form* single_ = nullptr;
  Form* three_ = nullptr;
  std::function<void()> lineLossAction_;
};

}  // namespace km52t
