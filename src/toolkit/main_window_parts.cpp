/*
 * Builds the parts every main window shares: two top menus with their items, a first size centred
 * on the screen, and a status bar whose four panels start filled. Each helper creates children
 * owned by the given bar or window and returns pointers the caller keeps for wiring actions and
 * updating panels.
 */
#include "toolkit/main_window_parts.h"

#include <QGuiApplication>
#include <QScreen>

namespace km52t {

PortAndModelMenus AddPortAndModelMenus(MenuBar* bar) {
  PortAndModelMenus m{};
  m.Menu2 = bar->addTopMenu(QStringLiteral("Menu2"), QStringLiteral("串口设置"));
  m.Menu2_1 = m.Menu2->addItem(QStringLiteral("Menu2_1"), QStringLiteral("串口设置"));
  m.Menu3 = bar->addTopMenu(QStringLiteral("Menu3"), QStringLiteral("设备型号"));
  m.Menu3_1 = m.Menu3->addItem(QStringLiteral("Menu3_1"), QStringLiteral("T6512K"));
  m.Menu3_2 = m.Menu3->addItem(QStringLiteral("Menu3_2"), QStringLiteral("T6534K"));
  return m;
}

void ResizeCentred(QWidget* window, int width, int height) {
  window->resize(width, height);
  // Without a primary screen the window takes its new size but stays where it was.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

StatusBar* AddMainStatusBar(QMainWindow* window, const QString& protocol,
                            const QString& makerName) {
  auto* bar = new StatusBar(QStringLiteral("StatusBar1"), window);
  bar->setPanel(1, QStringLiteral("COM1"));
  bar->setPanel(2, QStringLiteral("9600B"));
  bar->setPanel(3, protocol);
  bar->setPanel(4, makerName);
  window->setStatusBar(bar);
  return bar;
}

}  // namespace km52t
