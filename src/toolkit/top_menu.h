#pragma once
// A menu of the menu bar with its items. Disabling it (setEnabled) greys its
// entry on the bar and makes its items unusable; each item keeps its own
// Enabled, which holds again once the menu is enabled.

#include <QMenu>

class QActionGroup;

namespace km52t {

class TopMenu : public QMenu {
  Q_OBJECT
 public:
  // The menu widget and its entry on the bar are both named `name`.
  TopMenu(const QString& name, const QString& caption, QWidget* parent = nullptr);

  QAction* addItem(const QString& name, const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QActionGroup* items_;
};

}  // namespace km52t
