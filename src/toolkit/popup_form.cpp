/*
 * Gives small windows a tool-window frame and screen placement, and reports a close-box discard
 * through onDiscard before the close goes ahead.
 */
#include "toolkit/popup_form.h"

#include <QGuiApplication>
#include <QScreen>

namespace km52t {

PopupForm::PopupForm(FormRegistry& registry, const QString& name) : Form(registry, name) {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void PopupForm::centreOnScreen() {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void PopupForm::placeOnScreen(int x, int y) {
  QPoint at(x, y);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Example: x 1900, width 300 and area right 1919 give 1620, keeping the right edge on screen;
    // a window wider than the area sits at its left edge.
    at.setX(std::max(area.left(), std::min(x, area.right() + 1 - width())));
    at.setY(std::max(area.top(), std::min(y, area.bottom() + 1 - height())));
  }
  move(at);
}

bool PopupForm::onCloseRequest() {
  if (onDiscard) onDiscard();
  return true;
}

}  // namespace km52t
