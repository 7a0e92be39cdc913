#pragma once
// A label that reports a click: the left button pressed and released on it.
// It takes the press, so the window under it does not see it.

#include <QLabel>

namespace km52t {

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  ClickLabel(const QString& name, const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace km52t
