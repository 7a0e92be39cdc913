#pragma once
// Owns the program-wide state, the settings, the port and every window, and
// hands each window the references it needs.

#include <memory>

#include "about/about_form.h"
#include "about/url_opener.h"
#include "about/web_links.h"
#include "calib/operator_calibration.h"
#include "detect/detection_form.h"
#include "link/port_setup/port_setup_form.h"
#include "link/port_setup/window_logs.h"
#include "link/serial/port_map.h"
#include "measure/measure_form.h"
#include "params/params_form.h"
#include "shared/program_state.h"
#include "shared/settings.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/form_registry.h"

namespace km52t {

class Program {
 public:
  // The clock, the dialogs and the line are the program's own (Qt timers,
  // Qt boxes, QSerialPort) or a test's (manual clock, script, simulated line).
  // Without dialogs the program shows Qt's boxes.
  Program(Settings settings, PortMap ports, Clock& clock, Dialogs* dialogs,
          std::unique_ptr<SerialDevice> device, FormRegistry::Quit quit = {});
  ~Program();

  // Shows the port set-up window.
  void start();

  ProgramState& state() { return state_; }
  const Settings& settings() const { return settings_; }
  FormRegistry& registry() { return registry_; }
  Form1& form1() { return *form1_; }
  // Where each main window registers its log for the RX lines.
  WindowLogs& logs() { return logs_; }
  Form2& form2() { return *form2_; }
  Form3& form3() { return *form3_; }
  OperatorCalibration& calibration() { return *calibration_; }
  AboutBox& about() { return *about_; }
  // Web pages open through the desktop unless a test puts a stand-in here;
  // the opener must outlive the program.
  void setUrlOpener(UrlOpener& opener) { links_->setOpener(opener); }
  Form4& form4() { return *form4_; }
  Form5& form5() { return *form5_; }
  Form7& form7() { return *form7_; }
  Form8& form8() { return *form8_; }

 private:
  void registerLog(std::uint8_t windowNumber, CheckBox& shown, RichTextBox& log, bool threePhase);
  template <class MainWindow>
  void wireMainWindow(MainWindow& form);
  void wireCalibration(MeasureForm& form);

  ProgramState state_;
  Settings settings_;
  PortMap ports_;
  Clock& clock_;
  FormRegistry registry_;
  std::unique_ptr<Dialogs> ownDialogs_;
  Dialogs& dialogs_;
  WindowLogs logs_;
  std::unique_ptr<Form1> form1_;
  std::unique_ptr<Form2> form2_;
  std::unique_ptr<Form3> form3_;
  std::unique_ptr<Form4> form4_;
  std::unique_ptr<Form5> form5_;
  std::unique_ptr<Form7> form7_;
  std::unique_ptr<Form8> form8_;
  DesktopUrlOpener desktopOpener_;
  std::unique_ptr<WebLinks> links_;
  std::unique_ptr<AboutBox> about_;
  std::unique_ptr<OperatorCalibration> calibration_;
};

}  // namespace km52t
