#include "toolkit/top_menu.h"

#include <QActionGroup>
#include <QEvent>

namespace km52t {

TopMenu::TopMenu(const QString& name, const QString& caption, QWidget* parent)
    : QMenu(caption, parent), items_(new QActionGroup(this)) {
  setObjectName(name);
  menuAction()->setObjectName(name);
  items_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
}

QAction* TopMenu::addItem(const QString& name, const QString& caption) {
  QAction* item = addAction(caption);
  item->setObjectName(name);
  items_->addAction(item);
  return item;
}

void TopMenu::changeEvent(QEvent* event) {
  QMenu::changeEvent(event);  // follows with the entry on the bar
  // A disabled group keeps its items' own states and refuses their triggers.
  if (event->type() == QEvent::EnabledChange) items_->setEnabled(isEnabled());
}

}  // namespace km52t
