#include "app/program.h"

#include "toolkit/qt_dialogs.h"

namespace km52t {

Program::Program(Settings settings, PortMap ports, Clock& clock, Dialogs* dialogs,
                 std::unique_ptr<SerialDevice> device, FormRegistry::Quit quit)
    : settings_(std::move(settings)),
      ports_(std::move(ports)),
      clock_(clock),
      registry_(std::move(quit)),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>(registry_)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_) {
  form1_ = std::make_unique<Form1>(registry_, state_, clock_, dialogs_, std::move(device), ports_,
                                   logs_);
}

Program::~Program() = default;

void Program::start() {
  registry_.showForm(*form1_);
}

}  // namespace km52t
