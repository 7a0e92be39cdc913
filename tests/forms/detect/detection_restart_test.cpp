// Starting a search or a query right after a search that found a module: the
// end timer armed by that answer belongs to the search that is over.

#include "detection_fixture.h"

namespace km52t {
namespace {

class DetectionRestartTest : public DetectionTest {
 protected:
  // A search of address 1 alone: the answer is taken at 1.5 s and arms the
  // end timer (due at 2.5 s); the range ends at the tick of 2 s. Then the
  // module falls silent.
  void searchThatFoundAModule() {
    connect(Model::T6512K, 1, 9600);
    form2().Text2->setText("1");
    form2().Command1->click();
    at(1500);
    ASSERT_EQ(form2().Text4->Text(), "6512 01  \r\n");
    ASSERT_TRUE(form2().Timer3.Enabled());
    at(2000);
    ASSERT_EQ(form2().cRun, 0);
    ASSERT_TRUE(form2().Command1->isEnabled());
    onLine.reset();
    line->clearWritten();
    at(2100);
  }

  bool locked() {
    DetectionForm& f = form2();
    return !f.Command1->isEnabled() && !f.Command3->isEnabled() && !f.Menu1->isEnabled() &&
           !f.Menu2->isEnabled() && !f.Menu3->isEnabled();
  }
};

TEST_F(DetectionRestartTest, QueryStaysLockedUntilItsOwnEnd) {
  searchThatFoundAModule();
  form2().Command3->click();
  // Timer2 ticks at whole half seconds: the count reaches 12 at 8.5 s, the
  // scan gives up there and the window unlocks one second later.
  while (clock.nowUs() < 9'400'000) {
    clock.advance(100);
    ASSERT_TRUE(locked()) << "at " << clock.nowUs() / 1000 << " ms, cQuery " << int(state().cQuery);
  }
  EXPECT_EQ(state().cQuery, 0);
  EXPECT_EQ(takeWrites().size(), 6u) << "the starting rate and all five of the scan";
  at(9500);
  EXPECT_TRUE(form2().Command1->isEnabled());
  EXPECT_TRUE(form2().Menu3->isEnabled());
  EXPECT_FALSE(form2().Menu4->isEnabled()) << "the query found nothing";
}

TEST_F(DetectionRestartTest, SecondSearchRunsItsWholeRange) {
  searchThatFoundAModule();
  form2().Text2->setText("5");
  form2().Command1->click();
  at(2600);
  EXPECT_EQ(form2().cRun, 1);
  EXPECT_TRUE(form2().Command2->isEnabled());
  at(7000);
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 5u);
  for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i][0], i + 1);
  EXPECT_EQ(form2().cRun, 1);
  at(8000);
  EXPECT_EQ(form2().cRun, 0);
  EXPECT_TRUE(form2().Command1->isEnabled());
}

TEST_F(DetectionRestartTest, RefusedRangeLeavesTheEndTimerRunning) {
  searchThatFoundAModule();
  form2().Text1->setText("9");
  form2().Text2->setText("3");
  dialogs.answer(MsgResult::Ok);
  form2().Command1->click();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(form2().Timer3.Enabled());
  at(2500);
  EXPECT_FALSE(form2().Timer3.Enabled()) << "it ticked and stopped itself";
}

}  // namespace
}  // namespace km52t
