#pragma once
// A window's menu bar: menus with items, and commands that sit on the bar
// itself and act when clicked ("关于").

#include <QMenuBar>

namespace km52t {

class TopMenu;

class MenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit MenuBar(QWidget* parent = nullptr);

  TopMenu* addTopMenu(const QString& name, const QString& caption);
  QAction* addCommand(const QString& name, const QString& caption);
};

}  // namespace km52t
