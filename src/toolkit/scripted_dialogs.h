#pragma once
// Dialogs for tests: every box shown is recorded, and answered from a script
// queue in the order the answers were given. A box without a scripted answer,
// an answer of the wrong kind, and an answer left unused when the script is
// destroyed each report a failure through the callback, which a test passes
// in (for example one that calls ADD_FAILURE()).

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/dialogs.h"

namespace km52t {

struct ShownBox {
  enum class Kind { Message, Input };
  Kind kind = Kind::Message;
  QString text;   // the message, or the input box's prompt
  QString title;  // as shown: the program's title when none was given
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  QString defaultText;                 // input box only
  InputEcho echo = InputEcho::Normal;  // input box only
};

class ScriptedDialogs : public Dialogs {
 public:
  using Failure = std::function<void(const std::string& why)>;
  explicit ScriptedDialogs(Failure fail);
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // The answer to the next message box.
  void answer(MsgResult button) { script_.emplace_back(button); }
  // The text typed into the next input box (empty: cancelled).
  void answerInput(const QString& typed) { script_.emplace_back(typed); }

  const std::vector<ShownBox>& shown() const { return shown_; }
  // Called as each box comes up, to see what the program did before it.
  std::function<void(const ShownBox&)> onShown;
  std::size_t unusedAnswers() const { return script_.size(); }

 protected:
  MsgResult showMessage(const QString& text, const QString& title, MsgButtons buttons,
                        MsgIcon icon) override;
  QString showInput(const QString& prompt, const QString& title, const QString& defaultText,
                    InputEcho echo) override;

 private:
  Failure fail_;
  std::deque<std::variant<MsgResult, QString>> script_;
  std::vector<ShownBox> shown_;
};

}  // namespace km52t
