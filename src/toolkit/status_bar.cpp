#include "toolkit/status_bar.h"

#include <QLabel>

namespace km52t {

StatusBar::StatusBar(const QString& name, QWidget* parent) : QStatusBar(parent) {
  setObjectName(name);
  for (int i = 0; i < kPanels; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    // Panels show settings text as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Widths follow the stretch factors alone, not the texts.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    addWidget(label, i == kPanels - 1 ? 2 : 1);
    panels_[i] = label;
  }
}

void StatusBar::setPanel(int n, const QString& text) {
  if (n < 1 || n > kPanels) return;
  panels_[n - 1]->setText(text);
}

QString StatusBar::panel(int n) const {
  if (n < 1 || n > kPanels) return {};
  return panels_[n - 1]->text();
}

}  // namespace km52t
