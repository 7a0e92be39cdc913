#pragma once
// A command button. Enter and Esc reach it through its window (Form's default
// and cancel buttons), never through Qt's dialog defaults.

#include <QPushButton>

namespace km52t {

class CommandButton : public QPushButton {
  Q_OBJECT
 public:
  CommandButton(const QString& name, const QString& caption, QWidget* parent = nullptr);
};

}  // namespace km52t
