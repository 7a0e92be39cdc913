#pragma once
// A drop-down list the user cannot type into. Adding entries never selects
// one by itself; setting the text to an entry's text selects that entry, any
// other text selects none. The text is empty while none is selected.

#include <QComboBox>

namespace km52t {

class ListBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ListBox(const QString& name, QWidget* parent = nullptr);

  void Clear() { clear(); }
  void AddItem(const QString& entry);
  QString Text() const { return currentText(); }
  void setText(const QString& text);
  int ListIndex() const { return currentIndex(); }
  void setListIndex(int index) { setCurrentIndex(index); }
  int ListCount() const { return count(); }
  QString List(int index) const { return itemText(index); }
};

}  // namespace km52t
