/*
 * Wraps toggled so that chosen fires only on becoming checked, never on unchecking.
 */
#include "toolkit/option_button.h"

namespace km52t {

OptionButton::OptionButton(const QString& name, const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
  setObjectName(name);
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    if (checked) emit chosen();
  });
}

}  // namespace km52t
