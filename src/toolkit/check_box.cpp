/*
 * Gives a QCheckBox its object name at construction.
 */
#include "toolkit/check_box.h"

namespace km52t {

CheckBox::CheckBox(const QString& name, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent) {
  setObjectName(name);
}

}  // namespace km52t
