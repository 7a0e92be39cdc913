#pragma once
// A check box. clicked() comes only when the user ticks or unticks it (or a
// test calls click()); setting Value from the program raises no click.

#include <QCheckBox>

namespace km52t {

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  CheckBox(const QString& name, const QString& caption, QWidget* parent = nullptr);

  bool Value() const { return isChecked(); }
  void setValue(bool ticked) { setChecked(ticked); }
};

}  // namespace km52t
