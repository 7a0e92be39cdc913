#pragma once
// A status bar of four text panels, numbered 1 to 4 and named Panel1..Panel4.
// Panels 1 to 3 share one width; panel 4 is the widest.

#include <QStatusBar>
#include <array>

class QLabel;

namespace km52t {

class StatusBar : public QStatusBar {
  Q_OBJECT
 public:
  static constexpr int kPanels = 4;

  explicit StatusBar(const QString& name, QWidget* parent = nullptr);

  // Numbers outside 1..4 are ignored (read as empty).
  void setPanel(int n, const QString& text);
  QString panel(int n) const;

 private:
  std::array<QLabel*, kPanels> panels_{};
};

}  // namespace km52t
