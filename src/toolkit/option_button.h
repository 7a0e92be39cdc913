#pragma once
// An option button; the option buttons of one container exclude each other,
// and none need be chosen at first. chosen() comes whenever the button
// becomes the checked one: a click, the keyboard, an accessibility toggle or
// the program setting Value. Choosing the checked one again raises nothing.

#include <QRadioButton>

namespace km52t {

class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  OptionButton(const QString& name, const QString& caption, QWidget* parent = nullptr);

  bool Value() const { return isChecked(); }
  void setValue(bool chosen) { setChecked(chosen); }

 signals:
  void chosen();
};

}  // namespace km52t
