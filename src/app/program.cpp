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
  form2_ = std::make_unique<Form2>(registry_, state_, clock_, dialogs_, *form1_, settings_);
  form3_ = std::make_unique<Form3>(registry_, state_, clock_, dialogs_, *form1_, settings_);
  form2_->setOtherModel(form3_.get());
  form3_->setOtherModel(form2_.get());
  form1_->setDetectionWindows(form2_.get(), form3_.get());
  registerLog(*form2_, false);
  registerLog(*form3_, true);
  logs_.threePhaseOption = [this] { return form3_->cOption; };
}

void Program::registerLog(DetectionForm& form, bool threePhase) {
  logs_.add(form.variant().windowNumber, {[&form] { return form.Check1->Value(); },
                                          [&form](const std::string& line) {
                                            form.Text3->append(line);
                                            form.Text3->setSelStart(form.Text3->length());
                                          },
                                          threePhase});
}

Program::~Program() = default;

void Program::start() {
  registry_.showForm(*form1_);
}

}  // namespace km52t
