/*
 * Tests a menu bar built in a main window from named top menus, items and a command placed on the
 * bar itself. Each entry is found by its object name. Disabling a top menu blocks only its own
 * items, and an item's own enabled state survives its menu being disabled and enabled again.
 */
#include <gmock/gmock.h>

#include <QMainWindow>

#include "toolkit/menu_bar.h"
#include "toolkit/top_menu.h"

namespace km52t {
namespace {

class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    // setMenuBar gives the bar to the window, which owns and deletes it.
    auto* bar = new MenuBar;
    window.setMenuBar(bar);
    system = bar->addTopMenu("Menu1", "系统");
    exitItem = system->addItem("Menu1_1", "退出");
    model = bar->addTopMenu("Menu3", "设备型号");
    single = model->addItem("Menu3_1", "T6512K");
    three = model->addItem("Menu3_2", "T6534K");
    about = bar->addCommand("Menu5", "关于");
    // Every trigger that reaches a handler is recorded, so a blocked trigger shows up as a missing
    // entry in triggered.
    for (QAction* a : {exitItem, single, three, about})
      QObject::connect(a, &QAction::triggered, a, [this, a] { triggered.push_back(a); });
  }
  QMainWindow window;
  TopMenu* system;
  TopMenu* model;
  QAction* exitItem;
  QAction* single;
  QAction* three;
  QAction* about;
  std::vector<QAction*> triggered;
};

TEST_F(MenuBarTest, EveryEntryIsFoundByItsName) {
  // The top menu and its menu action share the name "Menu1", so lookups by QAction and by QMenu
  // each find their own object.
  EXPECT_EQ(window.findChild<QAction*>("Menu1"), system->menuAction());
  EXPECT_EQ(window.findChild<QMenu*>("Menu1"), system);
  EXPECT_EQ(window.findChild<QAction*>("Menu1_1"), exitItem);
  EXPECT_EQ(window.findChild<QAction*>("Menu3_2"), three);
  EXPECT_EQ(window.findChild<QAction*>("Menu5"), about);
  EXPECT_EQ(system->menuAction()->text(), "系统");
  EXPECT_EQ(about->text(), "关于");
  // A command sits on the bar itself, with no menu of its own.
  EXPECT_EQ(about->menu(), nullptr);
  EXPECT_TRUE(window.menuBar()->actions().contains(about));
}

TEST_F(MenuBarTest, DisablingAMenuDisablesItsItemsOnly) {
  system->setEnabled(false);
  EXPECT_FALSE(system->menuAction()->isEnabled());
  EXPECT_FALSE(exitItem->isEnabled());
  exitItem->trigger();
  EXPECT_TRUE(triggered.empty());
  EXPECT_TRUE(single->isEnabled());
  EXPECT_TRUE(about->isEnabled());
  system->setEnabled(true);
  EXPECT_TRUE(system->menuAction()->isEnabled());
  exitItem->trigger();
  EXPECT_EQ(triggered, std::vector<QAction*>{exitItem});
}

TEST_F(MenuBarTest, AnItemKeepsItsOwnStateThroughItsMenusDisabling) {
  single->setEnabled(false);
  model->setEnabled(false);
  // While model is disabled, three reads disabled. After model is enabled again, three reads
  // enabled and single keeps the false it was given.
  three->setEnabled(true);  // still unusable while its menu is disabled
  EXPECT_FALSE(three->isEnabled());
  model->setEnabled(true);
  EXPECT_FALSE(single->isEnabled());
  EXPECT_TRUE(three->isEnabled());
  single->trigger();
  three->trigger();
  EXPECT_EQ(triggered, std::vector<QAction*>{three});
}

TEST_F(MenuBarTest, DisabledCommandDoesNotAct) {
  about->setEnabled(false);
  about->trigger();
  about->setEnabled(true);
  about->trigger();
  EXPECT_EQ(triggered, std::vector<QAction*>{about});
}

}  // namespace
}  // namespace km52t
