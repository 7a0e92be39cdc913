/*
 * Builds every window in an order where each is handed references to those already made, then
 * closes the loops between them with setters. It registers each main window's log, and gives the
 * main windows the About box and links. It gives the measuring windows the calibration entry.
 * Form1 is shown first and owns the serial line that calibration also uses.
 */
#include "app/program.h"

#include "toolkit/chinese_font.h"
#include "toolkit/qt_dialogs.h"

namespace km52t {

// Members are made in their declared order: registry_ before ownDialogs_, which a QtDialogs needs,
// and ownDialogs_ before dialogs_, which binds to it when no dialogs are given. Reordering the
// declarations would bind the reference to an object not yet made.
Program::Program(Settings settings, PortMap ports, Clock& clock, Dialogs* dialogs,
                 std::unique_ptr<SerialDevice> device, FormRegistry::Quit quit)
    : settings_(std::move(settings)),
      ports_(std::move(ports)),
      clock_(clock),
      registry_(std::move(quit)),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>(registry_)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_) {
  UseChineseUiFont();
  // Form1 comes first because every other window takes a reference to it; the device is moved into
  // it.
  form1_ = std::make_unique<Form1>(registry_, state_, clock_, dialogs_, std::move(device), ports_,
                                   logs_);
  form2_ = std::make_unique<Form2>(registry_, state_, clock_, dialogs_, *form1_, settings_);
  form3_ = std::make_unique<Form3>(registry_, state_, clock_, dialogs_, *form1_, settings_);
  form7_ =
      std::make_unique<Form7>(registry_, state_, clock_, dialogs_, *form1_, *form2_, settings_);
  form8_ =
      std::make_unique<Form8>(registry_, state_, clock_, dialogs_, *form1_, *form3_, settings_);
  // Form2 and Form3 refer to each other, which can only be set once both exist.
  form2_->setOtherModel(form3_.get());
  form3_->setOtherModel(form2_.get());
  form4_ =
      std::make_unique<Form4>(registry_, state_, clock_, dialogs_, *form1_, *form2_, settings_);
  form5_ =
      std::make_unique<Form5>(registry_, state_, clock_, dialogs_, *form1_, *form3_, settings_);
  // These pointers can only be set once Form4, Form5, Form7 and Form8 exist, as each pair refers
  // to the other.
  form1_->setDetectionWindows(form2_.get(), form3_.get());
  form2_->setDeviceWindows(form4_.get(), form7_.get());
  form3_->setDeviceWindows(form5_.get(), form8_.get());
  form4_->setParamsWindow(form7_.get());
  form5_->setParamsWindow(form8_.get());
  form7_->setMeasureWindow(form4_.get());
  form8_->setMeasureWindow(form5_.get());
  // The number is the form's own; windows 2, 4 and 7 log as single-phase and 3, 5 and 8 as
  // three-phase.
  registerLog(2, *form2_->Check1, *form2_->Text3, false);
  registerLog(3, *form3_->Check1, *form3_->Text3, true);
  registerLog(4, *form4_->Check1, *form4_->Text2, false);
  registerLog(5, *form5_->Check1, *form5_->Text2, true);
  registerLog(7, *form7_->Check1, *form7_->Text2, false);
  registerLog(8, *form8_->Check1, *form8_->Text2, true);
  // Form3's cOption is read each time the logs ask, not copied now.
  logs_.threePhaseOption = [this] { return form3_->cOption; };

  links_ = std::make_unique<WebLinks>(settings_, desktopOpener_);
  about_ = std::make_unique<AboutBox>(registry_, settings_, *links_);
  // Calibration talks over Form1's MSComm1, so Form1 must already exist.
  calibration_ =
      std::make_unique<OperatorCalibration>(registry_, dialogs_, settings_, form1_->MSComm1);
  wireMainWindow(*form2_);
  wireMainWindow(*form3_);
  wireMainWindow(*form4_);
  wireMainWindow(*form5_);
  wireMainWindow(*form7_);
  wireMainWindow(*form8_);
  // Only Form4 and Form5 get the calibration entry.
  wireCalibration(*form4_);
  wireCalibration(*form5_);
  calibration_->setThreePhaseEntry(form5_->Menu4_3);
  // Only the active window can be running; each of them knows if it is.
  form1_->setLineLossAction([this] {
    form2_->stopOnLineLoss();
    form3_->stopOnLineLoss();
    form4_->stopOnLineLoss();
    form5_->stopOnLineLoss();
  });
}

// "关于" and the product pictures are the same on every main window.
template <class MainWindow>
void Program::wireMainWindow(MainWindow& form) {
  form.setAboutAction([this] { about_->show(); });
  form.Pictures->setLinks(*links_);
}

void Program::wireCalibration(MeasureForm& form) {
  form.setCalibrationAction([this] { calibration_->showLogin(); });
  form.setLoginAndCalibrationHide([this] { calibration_->hideLoginAndCalibration(); });
}

void Program::registerLog(std::uint8_t windowNumber, CheckBox& shown, RichTextBox& log,
                          bool threePhase) {
  // Both lambdas hold the widgets by reference, so the windows must outlive logs_. After each
  // line, the selection start is put at the end of the text.
  logs_.add(windowNumber, {[&shown] { return shown.Value(); },
                           [&log](const std::string& line) {
                             log.append(line);
                             log.setSelStart(log.length());
                           },
                           threePhase});
}

// Members go in reverse order of declaration: calibration_, about_ and links_ before the forms and
// desktopOpener_, and the forms before registry_ and the dialogs they were handed.
Program::~Program() = default;

// Only Form1 is shown; the other windows wait until something shows them.
void Program::start() {
  registry_.showForm(*form1_);
}

}  // namespace km52t
