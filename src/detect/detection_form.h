#pragma once
// The address detection windows: Form2 for the single-phase T6512K (always
// MODBUS) and Form3 for the three-phase T6534K (protocol chosen by its option
// buttons). One implementation; the differences are data.

#include <QAction>
#include <QLabel>

#include "about/product_pictures.h"
#include "link/bytes.h"
#include "link/port_setup/port_setup_form.h"
#include "shared/program_state.h"
#include "shared/settings.h"
#include "toolkit/check_box.h"
#include "toolkit/command_button.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/main_window_parts.h"
#include "toolkit/menu_bar.h"
#include "toolkit/option_button.h"
#include "toolkit/rich_text_box.h"
#include "toolkit/status_bar.h"
#include "toolkit/text_box.h"
#include "toolkit/timer.h"
#include "toolkit/top_menu.h"

namespace km52t {

class DetectionForm : public Form, public PortAndModelMenus {
  Q_OBJECT
 public:
  struct Variant {
    bool threePhase;
    std::uint8_t windowNumber;  // 2 or 3
    QString name;               // "Form2"
    QString caption;            // "T6512K——地址检测"
    QString deviceMenuName;     // "Menu4_1"
    QString modelWarning;       // shown when the last model was another one
    double expectedModel;       // 6512 or 6534, as the model text reads
  };

  DetectionForm(const Variant& variant, FormRegistry& registry, ProgramState& state, Clock& clock,
                Dialogs& dialogs, Form1& portSetup, const Settings& settings);
  ~DetectionForm() override;

  // The windows this one leads to. A device menu without its window does nothing.
  void setOtherModel(DetectionForm* other) { otherModel_ = other; }
  void setDeviceWindows(Form* measure, Form* params) {
    measure_ = measure;
    params_ = params;
  }
  void setAboutAction(std::function<void()> about) { about_ = std::move(about); }

  // Routines other windows use.
  void QueryEnd();
  void SendQuery();
  // A lost line ends this window's search or query, if it is the active
  // window and one runs.
  void stopOnLineLoss();

  // The protocol in use: 1 ASCII, 2 hexadecimal, 3 MODBUS, 0 none chosen yet.
  std::uint8_t cOption = 0;
  std::uint8_t cRun = 0;
  std::uint8_t cRunCount = 0;

  // Controls, by their names.
  QLabel* Label7 = nullptr;  // Form2's fixed protocol
  OptionButton* Option1 = nullptr;
  OptionButton* Option2 = nullptr;
  OptionButton* Option3 = nullptr;
  TextBox* Text1;
  TextBox* Text2;
  CommandButton* Command1;  // 开始搜索
  CommandButton* Command2;  // 停止搜索
  CommandButton* Command3;  // 开始查询
  CommandButton* Command4;  // 清除报文
  RichTextBox* Text3;       // message log
  RichTextBox* Text4;       // module list
  CheckBox* Check1;
  ProductPictures* Pictures;  // Image1..Image4
  StatusBar* StatusBar1;
  MenuBar* menuBar;
  TopMenu* Menu1;
  QAction* Menu1_1;
  QAction* Menu4;  // "设备检测": Menu4_1 on Form2, Menu4_2 on Form3
  QAction* Menu6;
  QAction* Menu5;
  Timer Timer1;  // search pace
  Timer Timer2;  // answers and the baud-rate scan
  Timer Timer3;  // end of a search or query
  Timer Timer4;  // model warning

  const Variant& variant() const { return variant_; }
  // The protocol this window speaks: the single-phase window always MODBUS.
  std::uint8_t protocol() const { return variant_.threePhase ? cOption : 3; }

 protected:
  void onActivate() override;
  bool onCloseRequest() override;

 private:
  void buildControls(const Settings& settings);
  void buildMenus();
  void connectHandlers();

  void chooseProtocol(std::uint8_t option);
  void leaveToPortSetup();
  void leaveToOtherModel();
  void leaveToDevice(Form* target);
  void modelWarning();
  void askExit();

  bool refusedStart();

  // Search.
  void rangeChanged(TextBox* box);
  void startSearch();
  void searchTick();
  void stopSteps();
  Bytes searchRequest(std::uint8_t address) const;
  void send(const Bytes& request, const std::function<std::string(TimeOfDay)>& txLine,
            bool caretToEnd = true);

  // Answers and the broadcast query.
  void timer2Tick();
  void answerStep();
  bool checkAnswer() const;
  void enterAnswer();
  void startQuery();
  void scanStep();

  // What a search and a query both lock: the start buttons, the protocol
  // options and the menus that leave the window.
  void setExchangeLock(bool locked);
  void setDeviceMenus(bool on);
  void setRatePanel(const std::string& settings);

  Variant variant_;
  ProgramState& state_;
  Clock& clock_;
  Dialogs& dialogs_;
  Form1& portSetup_;
  DetectionForm* otherModel_ = nullptr;
  Form* measure_ = nullptr;
  Form* params_ = nullptr;
  std::function<void()> about_;
};

// The single-phase window (number 2) and the three-phase window (number 3).
class Form2 : public DetectionForm {
  Q_OBJECT
 public:
  Form2(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, const Settings& settings);
};

class Form3 : public DetectionForm {
  Q_OBJECT
 public:
  Form3(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, const Settings& settings);
};

}  // namespace km52t
