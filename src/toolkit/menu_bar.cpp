#include "toolkit/menu_bar.h"

#include "toolkit/top_menu.h"

namespace km52t {

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) {
  setObjectName("MenuBar");
  // The bar stays inside the window on every desktop.
  setNativeMenuBar(false);
}

TopMenu* MenuBar::addTopMenu(const QString& name, const QString& caption) {
  auto* menu = new TopMenu(name, caption, this);
  addMenu(menu);
  return menu;
}

QAction* MenuBar::addCommand(const QString& name, const QString& caption) {
  QAction* command = addAction(caption);
  command->setObjectName(name);
  return command;
}

}  // namespace km52t
