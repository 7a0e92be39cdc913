#pragma once
// An option button; the option buttons of one container exclude each other,
// and none need be chosen at first. clicked() comes when the user chooses it
// (or a test calls click()); setting Value from the program raises no click.

#include <QRadioButton>

namespace km52t {

class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  OptionButton(const QString& name, const QString& caption, QWidget* parent = nullptr);

  bool Value() const { return isChecked(); }
  void setValue(bool chosen) { setChecked(chosen); }
};

}  // namespace km52t
