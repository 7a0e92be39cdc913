// The broadcast query and its baud-rate scan.

#include "detection_fixture.h"

namespace km52t {
namespace {

// The module answers only at 2400 while the port starts at 9600, so the query has to scan rates
// and keep the one the answer came at.
TEST_F(DetectionTest, QueryFindsAModuleAtAnotherRateAndKeepsIt) {
  connect(Model::T6512K, 7, 2400);
  form2().Command3->click();  // at 9600: no valid answer
  EXPECT_FALSE(form2().Command1->isEnabled());
  EXPECT_FALSE(form2().Command2->isEnabled());
  EXPECT_FALSE(form2().Command3->isEnabled());
  EXPECT_FALSE(form2().Menu1->isEnabled());
  EXPECT_TRUE(form2().Text1->isEnabled());
  // While the query runs, the starts and the first menu are locked, but the range box stays
  // editable.
  EXPECT_EQ(state().cQuery, 1);

  // Ticks at 0.5 s steps: count 2 (1.5 s) tries 1200, count 4 (2.5 s) 2400.
  at(2000);
  EXPECT_EQ(form2().StatusBar1->panel(2), "波特率：1200B");
  EXPECT_EQ(program->form1().MSComm1.Settings(), "1200,n,8,1");
  at(3000);
  EXPECT_EQ(form2().StatusBar1->panel(2), "波特率：2400B");
  EXPECT_EQ(form2().Text4->Text(), "6512 07  \r\n");
  EXPECT_EQ(state().cQuery, 0);
  EXPECT_EQ(state().ComSettings, "2400,n,8,1");
  EXPECT_EQ(state().ModAddr[0], 7);

  // The window unlocks at exactly 4 s, one second after the answer ended the query, and not a
  // millisecond before.
  at(3999);
  EXPECT_FALSE(form2().Command1->isEnabled());
  at(4000);
  EXPECT_TRUE(form2().Command1->isEnabled());
  EXPECT_TRUE(form2().Command3->isEnabled());
  EXPECT_TRUE(form2().Menu4->isEnabled());
  EXPECT_TRUE(form2().Menu6->isEnabled());
  at(10000);
  EXPECT_EQ(program->form1().MSComm1.Settings(), "2400,n,8,1");
  EXPECT_EQ(line->baudRate(), 2400);
  EXPECT_EQ(form2().StatusBar1->panel(2), "波特率：2400B");
}

// With nobody answering, one request goes out at the port's own rate and then one at each of five
// scan rates, a second apart from 1.5 s, so the sixth goes out at 5.5 s.
TEST_F(DetectionTest, QueryWithNoModuleScansAllRatesAndReturns) {
  connect(Model::T6512K, 7, 9600, "4800B");
  onLine.reset();  // nobody on the line
  form2().Command3->click();
  at(7000);
  const std::vector<SimulatedLine::Write> writes = line->written();
  ASSERT_EQ(writes.size(), 6u);
  for (const auto& w : writes)
    EXPECT_EQ(w.bytes, (Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0xDB}));
  EXPECT_EQ(writes[1].atUs, 1'500'000);
  EXPECT_EQ(writes[5].atUs, 5'500'000);
  // After the last rate fails, the port returns to the rate it was set up with, 4800, and the
  // status bar follows it.
  EXPECT_EQ(program->form1().MSComm1.Settings(), "4800,n,8,1");
  EXPECT_EQ(form2().StatusBar1->panel(2), "波特率：4800B");
  EXPECT_EQ(state().cQuery, 0);
  // Half-second ticks put count 2 at 1.5 s, so the last rate goes out at count 10 (5.5 s), the
  // scan gives up at count 12 (6.5 s) and the window unlocks one second later, at 7.5 s.
  EXPECT_FALSE(form2().Command1->isEnabled());
  at(7500);
  EXPECT_TRUE(form2().Command1->isEnabled());
  EXPECT_FALSE(form2().Menu4->isEnabled());

  // Byte-list lines, one blank after every byte; the caret is not moved.
  const QString log = form2().Text3->Text();
  EXPECT_TRUE(log.startsWith("TX: 00 03 00 00 00 01 85 DB       10:20:30\r\n"))
      << log.toStdString();
  EXPECT_EQ(log.count("TX: "), 6);
  EXPECT_EQ(form2().Text3->SelStart(), 0);
}

TEST_F(DetectionTest, Form3QueryInEachProtocol) {
  struct Case {
    int option;
    Bytes request;
    QString logLine;
    QString listed;
  };
  const Case cases[] = {
      {1, {'$', '0', '0', 'M', '\r'}, "TX: $00M      10:20:30\r\n", "6534  09\r\n"},
      {2,
       {0x4C, 0x57, 0x00, 0x20, 0x00, 0x20, 0x0D},
       "TX: 4C 57 00 20 00 20 0D      10:20:30\r\n",
       "(6534)  09  \r\n"},
      {3,
       {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0xDB},
       "TX: 00 03 00 00 00 01 85 DB       10:20:30\r\n",
       "6534 09  \r\n"},
  };
  connect(Model::T6534K, 9, 9600);
  for (const Case& c : cases) {
    chooseProtocol(c.option);
    // Sets the time of day so this query's request is stamped 10:20:30; each case takes 2 s, so
    // the second case takes 2 off.
    clock.setTimeOfDay({10, 20, 30 - static_cast<int>(clock.nowUs() / 1'000'000)});
    line->clearWritten();
    form3().Command3->click();
    EXPECT_FALSE(form3().Option2->isEnabled());
    ASSERT_EQ(line->written().size(), 1u);
    EXPECT_EQ(line->written()[0].bytes, c.request);
    EXPECT_EQ(form3().Text3->Text(), c.logLine);
    clock.advance(500);
    EXPECT_EQ(form3().Text4->Text(), c.listed) << c.option;
    clock.advance(1500);
    EXPECT_TRUE(form3().Option2->isEnabled());
    EXPECT_TRUE(form3().Command3->isEnabled());
  }
}

// A frame with wrong check bytes comes in while no rate suits the module; it is taken off the line
// unlisted and the scan goes on.
TEST_F(DetectionTest, WrongCrcIsDroppedAndTheScanGoesOn) {
  connect(Model::T6512K, 7, 19200);
  form2().Command3->click();
  line->farEndSend({0x07, 0x03, 0x02, 0x65, 0x12, 0x00, 0x00}, 9600);
  at(1000);
  EXPECT_EQ(state().cRxReady, 0);
  EXPECT_EQ(form2().Text4->Text(), "");
  EXPECT_EQ(state().cQuery, 1);
  at(6000);  // 19200 is tried at count 10 (5.5 s)
  EXPECT_EQ(form2().Text4->Text(), "6512 07  \r\n");
  EXPECT_EQ(state().ComSettings, "19200,n,8,1");
}

TEST_F(DetectionTest, ModuleMissingTheFirstRequestAnswersTheSecondAtItsRate) {
  connect(Model::T6512K, 7, 9600);
  // The module ignores one request, so the first 9600 request gets no answer.
  module->setFault(sim::Fault::NoAnswer, 1);
  form2().Command3->click();
  at(4000);
  EXPECT_EQ(form2().Text4->Text(), "");
  at(5000);  // 9600 again at count 8 (4.5 s)
  EXPECT_EQ(form2().Text4->Text(), "6512 07  \r\n");
}

}  // namespace
}  // namespace km52t
