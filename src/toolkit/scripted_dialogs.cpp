/*
 * Answers each box from a queue of scripted answers, first recording it in shown_ and calling
 * onShown. showMessage takes only a button answer and showInput only typed text. An empty queue,
 * an answer of the wrong kind, or Cancel for an OK-only box reports through fail_ and returns a
 * fallback instead. Answers still queued are reported when the object is destroyed.
 */
#include "toolkit/scripted_dialogs.h"

namespace km52t {

namespace {

std::string describe(const ShownBox& box) {
  const char* kind = box.kind == ShownBox::Kind::Message ? "message box" : "input box";
  return std::string(kind) + " \"" + box.text.toStdString() + "\" (title \"" +
         box.title.toStdString() + "\")";
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(Failure fail) : fail_(std::move(fail)) {}

ScriptedDialogs::~ScriptedDialogs() {
  if (!script_.empty())
    fail_(std::to_string(script_.size()) + " scripted answer(s) never asked for");
}

MsgResult ScriptedDialogs::showMessage(const QString& text, const QString& title,
                                       MsgButtons buttons, MsgIcon icon) {
  ShownBox box{ShownBox::Kind::Message, text, title, buttons, icon, {}, InputEcho::Normal};
  shown_.push_back(box);
  if (onShown) onShown(box);
  // Unanswered, the box gives the answer that does the least.
  const MsgResult safe = buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::Ok;
  if (script_.empty()) {
    fail_("unscripted " + describe(box));
    return safe;
  }
  // The answer is popped even when it has the wrong kind, so each later box still takes the answer
  // scripted for it.
  auto next = script_.front();
  script_.pop_front();
  const MsgResult* button = std::get_if<MsgResult>(&next);
  if (!button) {
    fail_("an input answer was scripted, but up came the " + describe(box));
    return safe;
  }
  if (*button == MsgResult::Cancel && buttons == MsgButtons::Ok) {
    fail_("Cancel was scripted for the " + describe(box) + ", which has only OK");
    // An OK-only box can only return Ok, so Ok is returned whatever was scripted.
    return MsgResult::Ok;
  }
  return *button;
}

QString ScriptedDialogs::showInput(const QString& prompt, const QString& title,
                                   const QString& defaultText, InputEcho echo) {
  ShownBox box{ShownBox::Kind::Input, prompt,      title, MsgButtons::OkCancel,
               MsgIcon::None,         defaultText, echo};
  shown_.push_back(box);
  if (onShown) onShown(box);
  if (script_.empty()) {
    fail_("unscripted " + describe(box));
    // An empty string, which the box's callers read as cancelled.
    return {};
  }
  auto next = script_.front();
  script_.pop_front();
  const QString* typed = std::get_if<QString>(&next);
  if (!typed) {
    fail_("a button was scripted, but up came the " + describe(box));
    return {};
  }
  return *typed;
}

}  // namespace km52t
