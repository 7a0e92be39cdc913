#include "toolkit/option_button.h"

namespace km52t {

OptionButton::OptionButton(const QString& name, const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
  setObjectName(name);
}

}  // namespace km52t
