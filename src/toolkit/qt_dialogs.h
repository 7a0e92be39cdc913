/*
 * Binds the dialog interface to Qt, asking the registry which window owns each box; the registry
 * is held by reference and must outlive this object.
 */
#pragma once
// Modal Qt boxes over the program's active window.

#include "toolkit/dialogs.h"

namespace km52t {

class FormRegistry;

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(const FormRegistry& forms) : forms_(forms) {}

 protected:
  MsgResult showMessage(const QString& text, const QString& title, MsgButtons buttons,
                        MsgIcon icon) override;
  QString showInput(const QString& prompt, const QString& title, const QString& defaultText,
                    InputEcho echo) override;

 private:
  const FormRegistry& forms_;
};

}  // namespace km52t
