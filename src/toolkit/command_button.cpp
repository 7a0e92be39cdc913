/*
 * Sets the object name and turns off Qt's auto-default behaviour for Enter.
 */
#include "toolkit/command_button.h"

namespace km52t {

CommandButton::CommandButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
  setObjectName(name);
  setAutoDefault(false);
}

}  // namespace km52t
