#include "toolkit/list_box.h"

namespace km52t {

ListBox::ListBox(const QString& name, QWidget* parent) : QComboBox(parent) {
  setObjectName(name);
  setEditable(false);
}

void ListBox::AddItem(const QString& entry) {
  const int before = currentIndex();
  addItem(entry);
  // QComboBox selects the first entry added to an empty list.
  if (currentIndex() != before) setCurrentIndex(before);
}

void ListBox::setText(const QString& text) {
  setCurrentIndex(findText(text, Qt::MatchExactly));
}

}  // namespace km52t
