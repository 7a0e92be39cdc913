#pragma once
// The parameter windows: Form7 for the single-phase T6512K (always MODBUS)
// and Form8 for the three-phase T6534K (protocol of Form3). They read and
// write a module's address, rate, ratios and (T6512K) auto-upload value, and
// read and clear its energy counters. One implementation; the differences
// are data.

#include <QAction>
#include <QLabel>
#include <array>
#include <functional>

#include "about/product_pictures.h"
#include "detect/detection_form.h"
#include "link/bytes.h"
#include "link/module_model.h"
#include "link/port_setup/port_setup_form.h"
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

class ParamsForm : public Form, public PortAndModelMenus {
  Q_OBJECT
 public:
  struct Variant {
    Model model;
    std::uint8_t windowNumber;  // 7 or 8
    QString name;               // "Form7"
    QString caption;            // "T6512K——参数设置"
    QString title;              // "T6512K 单相电参数测量模块"
    int answerTickMs;           // Timer1
  };

  ParamsForm(const Variant& variant, FormRegistry& registry, ProgramState& state, Clock& clock,
             Dialogs& dialogs, Form1& portSetup, DetectionForm& detection,
             const Settings& settings);
  ~ParamsForm() override;

  // The measurement window of the same model ("设备检测"); nothing while unset.
  void setMeasureWindow(Form* measure) { measure_ = measure; }
  void setAboutAction(std::function<void()> about) { about_ = std::move(about); }

  // Disables the request buttons; the one-second lock enables them again.
  void Command_False();

  // The request pending: 0 none, 1 parameter read, 2 parameter write,
  // 3 energy read, 4 energy clear, 20 hexadecimal rate write.
  std::uint8_t cState = 0;
  // Key flags of Text1(0) to Text1(3), Text5 and Text6: 1 after a key that
  // was not a digit.
  std::array<std::uint8_t, 4> cBadKey{};
  std::uint8_t cBadKey5 = 0;
  std::uint8_t cBadKey6 = 0;

  // Controls, by their names.
  QLabel* Label1;
  ListBox* Combo1;                  // module address of every request
  TextBox* Text3;                   // voltage range
  TextBox* Text4;                   // current range
  TextBox* Text5;                   // voltage ratio of the energy formula
  TextBox* Text6;                   // current ratio of the energy formula
  std::array<TextBox*, 4> Text1{};  // address, ratios, auto-upload (Form7)
  ListBox* Combo2;                  // module rate
  CheckBox* Check2 = nullptr;       // 自动上传 (Form7)
  CommandButton* Command4;          // parameter read
  CommandButton* Command5;          // parameter write
  TextBox* Text7;                   // forward energy
  TextBox* Text8;                   // reverse energy
  TextBox* Text9;                   // total energy
  CommandButton* Command1;          // energy read
  CommandButton* Command2;          // energy clear
  RichTextBox* Text2;               // message log
  CheckBox* Check1;
  ProductPictures* Pictures;  // Image1..Image4
  CommandButton* Command3;    // 清空报文
  StatusBar* StatusBar1;
  MenuBar* menuBar;
  QAction* Menu1_2;  // 返回
  QAction* Menu4;    // 设备检测
  QAction* Menu10;   // 参数设置
  QAction* Menu6;    // 输入操作密码
  QAction* Menu5;    // 关于
  Timer Timer1;      // answers
  Timer Timer2;      // end of the button lock

  const Variant& variant() const { return variant_; }
  bool singlePhase() const { return variant_.model == Model::T6512K; }
  // The protocol this window speaks: the single-phase window always MODBUS.
  std::uint8_t protocol() const { return singlePhase() ? 3 : detection_.cOption; }

  // The requests, as their buttons run them.
  void readParams();
  void writeParams();
  void readEnergy();
  void clearEnergy();

 protected:
  void onActivate() override;
  bool onCloseRequest() override;

 private:
  void buildControls(const Settings& settings);
  void buildMenus();
  void connectHandlers();
  void leaveToDetection();
  void leaveToMeasure();

  // Input boxes.
  void keyTyped(std::uint8_t& flag, int keyAscii);
  void text1Changed(std::size_t index);
  void ratioBoxChanged(TextBox* box, std::uint8_t flag);
  void autoUploadClicked();
  void fixRange(std::size_t index);

  // Requests.
  std::optional<std::uint8_t> moduleAddress() const;
  void send(const Bytes& frame, std::uint8_t protocol);
  // Builds the request of a protocol (1..3) for an address.
  using FrameBuilder = std::function<Bytes(std::uint8_t protocol, std::uint8_t address)>;
  // Sends it and records it as pending, when there is a protocol and an address.
  void request(std::uint8_t pending, const FrameBuilder& build);
  void lockButtons();
  void unlockButtons();
  void enterPassword();
  void showRateOfPort();
  void setRateFromCode(std::uint8_t code);

  // Answers.
  void answerTick();
  void modbusAnswer(std::uint8_t state, std::size_t len);
  void hexAnswer(std::uint8_t state, std::size_t len);
  void asciiAnswer(std::uint8_t state, std::size_t len);
  void energyAnswer(std::size_t len);
  void clearAnswer(std::size_t len);
  void onlyAddress(const QString& text, std::uint8_t listAddress);

  Variant variant_;
  ProgramState& state_;
  Clock& clock_;
  Dialogs& dialogs_;
  Form1& portSetup_;
  DetectionForm& detection_;
  const Settings& settings_;
  Form* measure_ = nullptr;
  std::function<void()> about_;
};

class Form7 : public ParamsForm {
  Q_OBJECT
 public:
  Form7(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, DetectionForm& form2, const Settings& settings);
};

class Form8 : public ParamsForm {
  Q_OBJECT
 public:
  Form8(FormRegistry& registry, ProgramState& state, Clock& clock, Dialogs& dialogs,
        Form1& portSetup, DetectionForm& form3, const Settings& settings);
};

}  // namespace km52t
