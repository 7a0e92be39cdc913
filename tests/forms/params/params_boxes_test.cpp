// The input boxes as the user types into them.

#include "params_fixture.h"

namespace km52t {
namespace {

// Replaces the whole text by typing `keys`.
void typeOver(TextBox* box, const QString& keys) {
  // Focus comes first so the key clicks reach this box, and selecting all makes the typed keys
  // replace the old text instead of adding to it.
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, keys);
}

// Text1[0] is clamped to 1..249, Text1[1] to at most 1000 and Text1[2] to 1..2000. A zero or a key
// that is no digit shows 1.
TEST_F(ParamsTest, TypedValuesAreClampedOrReset) {
  ParamsForm& f = open(Model::T6512K, 1);
  struct Case {
    int box;
    const char* typed;
    const char* shows;
  };
  const Case cases[] = {
      {0, "300", "249"},   {0, "250", "249"},   {0, "0", "1"},     {0, "12a", "1"},
      {0, "42", "42"},     {1, "1500", "1000"}, {1, "999", "999"}, {2, "2500", "2000"},
      {2, "1500", "1500"}, {2, "0", "1"},
  };
  for (const Case& c : cases) {
    typeOver(f.Text1[c.box], QString::fromUtf8(c.typed));
    EXPECT_EQ(f.Text1[c.box]->Text(), c.shows) << c.box << " " << c.typed;
  }
  // Backspace is not a digit, so the box falls back to 1 instead of showing what is left of the
  // text.
  typeOver(f.Text1[0], "3");
  QTest::keyClick(f.Text1[0], Qt::Key_Backspace);
  EXPECT_EQ(f.Text1[0]->Text(), "1") << "Backspace sets the flag";
  typeOver(f.Text1[0], "37");
  f.Text1[0]->selectAll();
  QTest::keyClick(f.Text1[0], Qt::Key_Delete);
  EXPECT_EQ(f.Text1[0]->Text(), "1") << "an emptied box";
}

TEST_F(ParamsTest, AutoUploadFollowsItsCheckBox) {
  ParamsForm& f = open(Model::T6512K, 1);
  f.Check2->click();
  EXPECT_EQ(f.Text1[3]->Text(), "10");
  EXPECT_TRUE(f.Text1[3]->isEnabled());
  // Without a selection the clicks append, so a "0" after the default 10 of a ticked box makes
  // 100.
  QTest::keyClicks(f.Text1[3], "0");
  EXPECT_EQ(f.Text1[3]->Text(), "100");
  typeOver(f.Text1[3], "7");
  EXPECT_EQ(f.Text1[3]->Text(), "0") << "below 10 is off";
  // A lone "1" is already below 10, so it turns to 0 at once. A value such as 15 cannot be typed
  // digit by digit into an emptied box.
  typeOver(f.Text1[3], "1");
  EXPECT_EQ(f.Text1[3]->Text(), "0") << "each digit passes the rule";
  f.Check2->click();
  f.Check2->click();
  // Unticking and ticking again restores 10, and four more zeros make 100000, which is clamped to
  // 65535.
  QTest::keyClicks(f.Text1[3], "0000");
  EXPECT_EQ(f.Text1[3]->Text(), "65535");
  f.Text1[3]->selectAll();
  QTest::keyClick(f.Text1[3], Qt::Key_Delete);
  EXPECT_EQ(f.Text1[3]->Text(), "10");
  QTest::keyClick(f.Text1[3], Qt::Key_Backspace);
  EXPECT_EQ(f.Text1[3]->Text(), "10");
  // The flag of that Backspace still holds when the box is unticked.
  f.Check2->click();
  EXPECT_EQ(f.Text1[3]->Text(), "10");
  EXPECT_FALSE(f.Text1[3]->isEnabled());
  QTest::keyClicks(f.Text1[3], "5");  // disabled: no key reaches it
  // Once the flag is cleared, ticking and unticking again leaves the 0 of an unticked box.
  f.cBadKey[3] = 0;
  f.Check2->click();
  f.Check2->click();
  EXPECT_EQ(f.Text1[3]->Text(), "0");
}

TEST_F(ParamsTest, RatioBoxesOfTheScaleResetOnlyAfterAKeyThatIsNoDigit) {
  ParamsForm& f = open(Model::T6534K, 1, 2);
  ASSERT_FALSE(f.Text5->Locked());
  // On this window a typed 0 stays 0, unlike in the single-phase boxes, which show 1.
  typeOver(f.Text5, "0");
  EXPECT_EQ(f.Text5->Text(), "0");
  typeOver(f.Text5, "5000");
  EXPECT_EQ(f.Text5->Text(), "5000") << "no range here";
  QTest::keyClick(f.Text5, Qt::Key_Backspace);
  EXPECT_EQ(f.Text5->Text(), "1");
  typeOver(f.Text6, "x");
  EXPECT_EQ(f.Text6->Text(), "1");
  typeOver(f.Text6, "2");
  f.Text6->selectAll();
  QTest::keyClick(f.Text6, Qt::Key_Delete);
  EXPECT_EQ(f.Text6->Text(), "") << "an empty ratio box stays";
}

TEST_F(ParamsTest, AFlagFromEnterReplacesTheAddressARead) {
  ParamsForm& f = open(Model::T6512K, 5);
  // Enter keeps the typed text but sets the box's flag. The address that the read then puts in is
  // reset to 1, as after any flagged key.
  typeOver(f.Text1[0], "7");
  QTest::keyClick(f.Text1[0], Qt::Key_Return);
  EXPECT_EQ(f.Text1[0]->Text(), "7");
  f.Command4->click();
  settle();
  EXPECT_EQ(f.Text1[0]->Text(), "1");
  EXPECT_EQ(f.Text1[1]->Text(), "1");
}

}  // namespace
}  // namespace km52t
