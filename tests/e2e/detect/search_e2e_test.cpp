// The address search of the three-phase window against km52t-sim on a real
// line, in each of its three protocols.

#include <gtest/gtest.h>

#include "sim_detect_fixture.h"

namespace km52t {
namespace {

// One case per protocol: option is the radio button (1 to 3) that sets cOption, panel3 the status
// text it must show, listed the exact line the found module gets.
struct SearchCase {
  const char* name;
  int option;  // cOption
  const char* panel3;
  const char* listed;
};

class Form3SearchE2E : public SimDetectE2E, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Form3SearchE2E, FindsAndListsTheModule) {
  const SearchCase& c = GetParam();
  // The port opens at the module's own rate, so its first answer is heard without a baud scan.
  ASSERT_TRUE(startWithModule("T6534K", 3, 9600));
  ok("9600B", "T6534K");
  DetectionForm& f = form3();
  ASSERT_TRUE(f.isVisible());
  ASSERT_EQ(state().cWindow, 3);

  // Index option - 1 maps options 1..3 to Option1..Option3; the MODBUS case (3) clicks Option3.
  OptionButton* options[] = {f.Option1, f.Option2, f.Option3};
  options[c.option - 1]->click();
  ASSERT_EQ(f.cOption, c.option);
  EXPECT_EQ(f.StatusBar1->panel(3), c.panel3);
  // A range of one address sends one request, so the log holds exactly one TX and one RX.
  f.Text1->setText("3");
  f.Text2->setText("3");

  QTest::mouseClick(f.Command1, Qt::LeftButton);
  ASSERT_FALSE(f.Command1->isEnabled());
  // The request goes out at the next search tick, within a second.
  ASSERT_TRUE(waitFor([&] { return !f.Text4->Text().isEmpty(); }, 2500));
  // Each protocol lays out the line differently, e.g. hexadecimal gives "(6534)  03  \r\n".
  EXPECT_EQ(f.Text4->Text(), c.listed);
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[0], 3);
  EXPECT_EQ(state().ModelText, "6534");
  const QString log = f.Text3->Text();
  EXPECT_EQ(log.count("TX: "), 1) << log.toStdString();
  EXPECT_EQ(log.count("RX: "), 1) << log.toStdString();
  EXPECT_EQ(frames.size(), 1u);

  // The window unlocks only after the search ends.
  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 2000));
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_TRUE(f.Option1->isEnabled());
  EXPECT_TRUE(f.Text1->isEnabled());
  EXPECT_TRUE(f.Menu4->isEnabled());
  EXPECT_TRUE(f.Menu6->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Protocols, Form3SearchE2E,
                         ::testing::Values(SearchCase{"Ascii", 1, "ASCII通讯", "6534  03\r\n"},
                                           SearchCase{"Hex", 2, "十六进制通讯", "(6534)  03  \r\n"},
                                           SearchCase{"Modbus", 3, "MODBUS通讯", "6534 03  \r\n"}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                           // The name becomes the test's suffix, e.g.
                           // Protocols/Form3SearchE2E.FindsAndListsTheModule/Hex.
                           return info.param.name;
                         });

}  // namespace
}  // namespace km52t
