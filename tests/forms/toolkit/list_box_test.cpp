/*
 * Tests a list box filled with five rate labels. It starts with nothing selected, selects an entry
 * only when the text matches it exactly, and empties both list and text on Clear.
 */
#include <gmock/gmock.h>

#include "toolkit/list_box.h"

namespace km52t {
namespace {

class ListBoxTest : public ::testing::Test {
 protected:
  ListBoxTest() {
    // Each test starts with entries at indices 0 to 4, so "9600B" is index 3 and "19200B" is index
    // 4.
    for (const char* rate : {"1200B", "2400B", "4800B", "9600B", "19200B"}) box.AddItem(rate);
  }
  ListBox box{"Combo2"};
};

TEST_F(ListBoxTest, AddingEntriesSelectsNone) {
  EXPECT_EQ(box.ListCount(), 5);
  EXPECT_EQ(box.ListIndex(), -1);
  EXPECT_EQ(box.Text(), "");
  EXPECT_EQ(box.List(4), "19200B");
}

TEST_F(ListBoxTest, SettingTheTextOfAnEntrySelectsIt) {
  box.setText("9600B");
  EXPECT_EQ(box.ListIndex(), 3);
  EXPECT_EQ(box.Text(), "9600B");
  // Adding keeps the selection where it is.
  box.AddItem("38400B");
  EXPECT_EQ(box.Text(), "9600B");
}

TEST_F(ListBoxTest, TextOfNoEntrySelectsNone) {
  box.setText("9600B");
  // Each near miss differs by a missing suffix, letter case, emptiness or a leading blank, and
  // each must clear the selection.
  for (const char* other : {"9600", "9600b", "", " 9600B"}) {
    box.setText(other);
    EXPECT_EQ(box.ListIndex(), -1) << other;
    EXPECT_EQ(box.Text(), "") << other;
  }
}

TEST_F(ListBoxTest, ClearEmptiesListAndText) {
  box.setText("1200B");
  box.Clear();
  EXPECT_EQ(box.ListCount(), 0);
  EXPECT_EQ(box.Text(), "");
  box.AddItem("26");
  EXPECT_EQ(box.Text(), "");
  box.setListIndex(0);
  EXPECT_EQ(box.Text(), "26");
}

TEST_F(ListBoxTest, AcceptsNoTyping) {
  EXPECT_FALSE(box.isEditable());
}

}  // namespace
}  // namespace km52t
