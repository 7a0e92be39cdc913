#pragma once
// What every main window shows alike: the port and model menus of the menu
// bar and the four-panel status bar.

#include <QAction>
#include <QMainWindow>

#include "toolkit/menu_bar.h"
#include "toolkit/status_bar.h"
#include "toolkit/top_menu.h"

namespace km52t {

struct PortAndModelMenus {
  TopMenu* Menu2;  // 串口设置
  QAction* Menu2_1;
  TopMenu* Menu3;  // 设备型号
  QAction* Menu3_1;
  QAction* Menu3_2;
};
PortAndModelMenus AddPortAndModelMenus(MenuBar* bar);

// The window's size, centred on the screen, as a main window first shows.
void ResizeCentred(QWidget* window, int width, int height);

// Port, rate, protocol (empty until known) and the maker's name.
StatusBar* AddMainStatusBar(QMainWindow* window, const QString& protocol, const QString& makerName);

}  // namespace km52t
