#pragma once
// The live measurement windows: Form4 for the single-phase T6512K (always
// MODBUS) and Form5 for the three-phase T6534K (the protocol chosen in its
// detection window). One implementation; the differences are data.

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <array>
#include <functional>
#include <span>

#include "about/product_pictures.h"
#include "detect/detection_form.h"
#include "link/bytes.h"
#include "link/port_setup/port_setup_form.h"
#include "measure/box_rules.h"
#include "measure/measure_answers.h"
#include "measure/poll_plan.h"
#include "shared/program_state.h"
#include "shared/settings.h"
#include "toolkit/check_box.h"
#include "toolkit/command_button.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/main_window_parts.h"
#include "toolkit/menu_bar.h"
#include "toolkit/rich_text_box.h"
#include "toolkit/status_bar.h"
#include "toolkit/text_box.h"
#include "toolkit/timer.h"
#include "toolkit/top_menu.h"

namespace km52t {

class MeasureForm : public Form, public PortAndModelMenus {
  Q_OBJECT
 public:
  // One reading box of the grid, row by row, with the caption above it.
  struct Cell {
    int box;  // index into Text1
    const char* caption;
    std::uint8_t group;  // measure::kGroupA, kGroupB or kGroupC
  };
  struct Variant {
    bool threePhase;
    std::uint8_t windowNumber;  // 4 or 5
    QString name;               // "Form4"
    QString caption;            // "T6512K——设备检测"
    QString title;              // Label1
    QString deviceMenuName;     // the disabled "设备检测"
    std::span<const Cell> grid;
    int columns;
    bool twoDecimalFrequency;  // "0.0#" rather than "0.0###"
    bool pollStopsTimeout;     // each poll tick first switches Timer3 off
  };

  // `detection` is the detection window of the same model: "返回" leads to
  // it, and its cOption is the protocol in use.
  MeasureForm(const Variant& variant, FormRegistry& registry, ProgramState& state, Clock& clock,
              Dialogs& dialogs, Form1& portSetup, DetectionForm& detection,
              const Settings& settings);
  ~MeasureForm() override;

  // The windows and actions this one leads to; each does nothing while unset.
  void setParamsWindow(Form* params) { params_ = params; }
  // Hides the login and the calibration window when this window leads back
  // to detection or to the parameters.
  void setLoginAndCalibrationHide(std::function<void()> hide) {
    hideLoginAndCalibration_ = std::move(hide);
  }
  void setCalibrationAction(std::function<void()> login) { login_ = std::move(login); }
  void setAboutAction(std::function<void()> about) { about_ = std::move(about); }

  // Empty the measurement and the energy group.
  void ClTextA() { clearGroups(measure::kGroupA); }
  void ClTextC() { clearGroups(measure::kGroupC); }

  // A lost line stops acquisition, as "停止采集" would, if this is the
  // active window.
  void stopOnLineLoss();

  // 0 while acquisition is off, else the next request of the poll cycle.
  std::uint8_t cStep = 0;
  std::uint8_t cBadKey3 = 0;
  std::uint8_t cBadKey4 = 0;
  std::uint8_t cBadKey5 = 0;
  std::uint8_t cBadKey6 = 0;
  // The single-phase window's own energies (the three-phase window shares
  // the program's).
  double EnergyFwd1 = 0.0;
  double EnergyRev1 = 0.0;
  double EnergyTotal1 = 0.0;

  // Controls, by their names.
  QLabel* Label1;
  ListBox* Combo1;
  TextBox* Text3;                    // voltage range
  TextBox* Text4;                    // current range
  TextBox* Text5;                    // voltage ratio
  TextBox* Text6;                    // current ratio
  TextBox* Text7;                    // frequency
  std::array<TextBox*, 16> Text1{};  // readings; null where the window has none
  RichTextBox* Text2;                // message log
  CommandButton* Command1;           // 开始采集 / 停止采集
  CommandButton* Command3;           // 清空报文
  CheckBox* Check1;
  ProductPictures* Pictures;  // Image1..Image4
  StatusBar* StatusBar1;
  MenuBar* menuBar;
  QAction* Menu1_2;  // 返回
  QAction* Menu4;    // 设备检测, always disabled here
  QAction* Menu6;    // 参数设置
  QAction* Menu4_3;  // 设备校准
  QAction* Menu5;    // 关于
  Timer Timer1;      // poll cycle
  Timer Timer2;      // answers
  Timer Timer3;      // answer time-out

  const Variant& variant() const { return variant_; }
  // The protocol in use: the single-phase window always MODBUS.
  std::uint8_t protocol() const { return detection_.protocol(); }

 protected:
  void onActivate() override;
  bool onCloseRequest() override;
  void clearGroups(std::uint8_t groups);

 private:
  void buildControls(const Settings& settings);
  void buildMenus();
  void connectHandlers();
  TextBox* addScaleBox(QBoxLayout* row, QWidget* parent, const char* name, const char* caption,
                       const char* text, bool locked);

  void switchAcquisition();
  void leaveTo(Form* target);
  void calibrate();

  // Range and ratio boxes.
  void boxKey(std::uint8_t& flag, int keyAscii);
  void boxChanged(TextBox* box, const measure::BoxRule& rule, const std::uint8_t& flag);
  measure::Scale scale() const;

  // Poll cycle, answers, time-out.
  void pollTick();
  void sendRequest(const Bytes& request, measure::TxShape shape);
  void answerTick();
  void show(const measure::Decoded& d);
  void timeoutTick();
  const measure::Cycle* cycle() const;
  void paceToLine();

  Variant variant_;
  ProgramState& state_;
  Clock& clock_;
  Dialogs& dialogs_;
  Form1& portSetup_;
  DetectionForm& detection_;
  Form* params_ = nullptr;
  std::function<void()> hideLoginAndCalibration_;
  std::function<void()> login_;
  std::function<void()> about_;
  // The line as acquisition started on it.
  int lineBaud_ = 0;
  int lineGapMs_ = 0;
};

class Form4 : public MeasureForm {
  Q_OBJECT
 public:
  Form4(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, DetectionForm& detection, const Settings& settings);
};

class Form5 : public MeasureForm {
  Q_OBJECT
 public:
  Form5(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, DetectionForm& detection, const Settings& settings);
  // Empties the phase-power group, which only this window has.
  void ClTextB() { clearGroups(measure::kGroupB); }
};

}  // namespace km52t
