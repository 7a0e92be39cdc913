// The address search and the answers it finds.

#include "detection_fixture.h"
#include "link/modbus_frames.h"

namespace km52t {
namespace {

// With the default range 1..255, address n is asked at n seconds, so address 20 is asked at 20 s;
// its answer arms the end timer, and the search stops one second later at 21.5 s, not at the end
// of the range.
TEST_F(DetectionTest, FindsAModuleAt20AndStopsASecondAfterItsAnswer) {
  connect(Model::T6512K, 20, 9600);
  form2().Command1->click();  // range 1..255, first request at the next tick (1 s)
  EXPECT_FALSE(form2().Command1->isEnabled());
  EXPECT_TRUE(form2().Command2->isEnabled());
  EXPECT_FALSE(form2().Text1->isEnabled());
  EXPECT_FALSE(form2().Menu1->isEnabled());

  // Twenty writes by 20 s, one per address from 1 to 20, each leading with its address byte.
  at(20000);
  std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 20u);
  EXPECT_EQ(writes[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_EQ(writes[19], (Bytes{0x14, 0x03, 0x00, 0x00, 0x00, 0x01, 0x86, 0xCF}));
  EXPECT_EQ(form2().Text4->Text(), "");

  // The listed line shows the address in hex, so address 20 appears as 14.
  at(20500);  // the answer is taken within half a second
  EXPECT_EQ(form2().Text4->Text(), "6512 14  \r\n");
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[0], 20);
  EXPECT_EQ(state().ModelText, "6512");

  // The answer does not cancel the tick already due, so address 21 is still asked before the end
  // timer fires.
  at(21000);  // the request to 21 still goes out
  writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0][0], 21);
  at(21499);
  EXPECT_EQ(form2().cRun, 1);
  at(21500);
  EXPECT_EQ(form2().cRun, 0);
  EXPECT_TRUE(form2().Command1->isEnabled());
  EXPECT_FALSE(form2().Command2->isEnabled());
  EXPECT_TRUE(form2().Menu4->isEnabled());
  EXPECT_TRUE(form2().Menu6->isEnabled());
  EXPECT_TRUE(form2().Text1->isEnabled());
  at(30000);
  EXPECT_TRUE(takeWrites().empty());
}

// The module at 99 lies outside 1..3, so nothing answers; the time of day is 10:20:30 at clock
// zero, which stamps the three requests :31, :32 and :33.
TEST_F(DetectionTest, LogsEachRequestAsAJoinedTxLine) {
  connect(Model::T6512K, 99, 9600);
  form2().Text2->setText("3");
  form2().Command1->click();
  at(4000);
  EXPECT_EQ(form2().Text3->Text(),
            "TX: 01 03 00 00 00 01 84 0A      10:20:31\r\n"
            "TX: 02 03 00 00 00 01 84 39      10:20:32\r\n"
            "TX: 03 03 00 00 00 01 85 E8      10:20:33\r\n");
  // The search log moves the caret to the end of the text, unlike the query log, which leaves it
  // at 0.
  EXPECT_EQ(form2().Text3->SelStart(), form2().Text3->length());
  // With no answer, the range runs out and the search stops at the tick after the last request.
  EXPECT_EQ(form2().cRun, 0) << "stopped at the fourth tick";
  EXPECT_FALSE(form2().Menu4->isEnabled());
}

TEST_F(DetectionTest, UntickedLogSendsTheSameAndLogsNothing) {
  connect(Model::T6512K, 99, 9600);
  // Unticking the log box changes only the log, not what is sent: the one request to address 5
  // matches the logged case byte for byte.
  form2().Check1->click();
  form2().Text1->setText("5");
  form2().Text2->setText("5");
  form2().Command1->click();
  at(3000);
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Bytes{0x05, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0x8E}));
  EXPECT_EQ(form2().Text3->Text(), "");
}

// A start above the end (10 over 5) is refused with a box, but the module count is still cleared
// from 3 to 0; the search button stays enabled and nothing is ever sent.
TEST_F(DetectionTest, RefusedRangeLocksAndSendsNothing) {
  connect(Model::T6512K, 1, 9600);
  state().cModCount = 3;
  form2().Text1->setText("10");
  form2().Text2->setText("5");
  dialogs.answer(MsgResult::Ok);
  form2().Command1->click();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "输入的搜索地址范围错误！\r\n请重新输入！");
  EXPECT_EQ(dialogs.shown()[0].title, "地址范围错误");
  EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(state().cModCount, 0);
  EXPECT_TRUE(form2().Command1->isEnabled());
  at(5000);
  EXPECT_TRUE(takeWrites().empty());
}

// Whatever is typed, the box ends up holding a number from 0 to 255: 300 is cut down to 255, and
// an emptied box reads 0.
TEST_F(DetectionTest, RangeBoxesCorrectWhatIsTyped) {
  connect(Model::T6512K, 1, 9600);
  TextBox* box = form2().Text2;
  box->selectAll();
  QTest::keyClicks(box, "300");
  EXPECT_EQ(box->Text(), "255");
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_EQ(box->Text(), "0");
  box->selectAll();
  QTest::keyClicks(box, "q");
  EXPECT_EQ(box->Text(), "255");
  // Typed, "-" alone is no number; pasted whole, "-4" is below 1.
  box->setText("-4");
  EXPECT_EQ(box->Text(), "0");
}

// A range that ends at 255 stops in the same tick that sends 255, while other ranges stop at the
// next tick, as in the three-address case.
TEST_F(DetectionTest, SearchEndsAt255InTheSameTick) {
  connect(Model::T6512K, 1, 9600);  // answers nothing in this range
  form2().Text1->setText("254");
  form2().Command1->click();
  at(1000);
  EXPECT_EQ(form2().cRun, 1);
  at(2000);
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1][0], 255);
  EXPECT_EQ(form2().cRun, 0);
  EXPECT_TRUE(form2().Command1->isEnabled());
}

// Address 0 goes out as a broadcast, and the module is listed under its own address, 07, not under
// 0.
TEST_F(DetectionTest, RangeZeroSendsTheBroadcastAddress) {
  connect(Model::T6512K, 7, 9600);
  form2().Text1->setText("0");
  form2().Text2->setText("0");
  form2().Command1->click();
  at(1000);
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0xDB}));
  at(1500);
  EXPECT_EQ(form2().Text4->Text(), "6512 07  \r\n") << "the module answers with its own address";
}

// Esc on the window ends a running search at once and gives back the start button.
TEST_F(DetectionTest, EscStopsTheSearch) {
  connect(Model::T6512K, 1, 9600);
  form2().Command1->click();
  QTest::keyClick(&form2(), Qt::Key_Escape);
  EXPECT_EQ(form2().cRun, 0);
  EXPECT_TRUE(form2().Command1->isEnabled());
  QTest::keyClick(&form2(), Qt::Key_Escape);  // Esc with nothing to stop
  EXPECT_EQ(form2().cRun, 0);
}

// Address 31 is 1F in hex, which is why the requests and listed lines carry 1F in each protocol.
TEST_F(DetectionTest, Form3SearchesInEachProtocol) {
  struct Case {
    int option;
    Bytes request;
    QString logLine;
    QString listed;
  };
  const Case cases[] = {
      {1, {0x24, 0x31, 0x46, 0x4D, 0x0D}, "TX: $1FM\r      10:20:31\r\n", "6534  1F\r\n"},
      {2,
       {0x4C, 0x57, 0x1F, 0x20, 0x00, 0x3F, 0x0D},
       "TX: 4C 57 1F 20 00 3F 0D      10:20:31\r\n",
       "(6534)  1F  \r\n"},
      {3,
       {0x1F, 0x03, 0x00, 0x00, 0x00, 0x01, 0x87, 0xB4},
       "TX: 1F 03 00 00 00 01 87 B4      10:20:31\r\n",
       "6534 1F  \r\n"},
  };
  connect(Model::T6534K, 31, 9600);
  for (const Case& c : cases) {
    chooseProtocol(c.option);
    form3().Text1->setText("31");
    form3().Text2->setText("31");
    // The first request goes out at the next whole second, so start rounds the present time up to
    // the following second, in ms; for example, 2500 ms gives 3000.
    const std::int64_t start = (clock.nowUs() / 1000 / 1000 + 1) * 1000;
    form3().Command1->click();
    EXPECT_FALSE(form3().Option1->isEnabled());
    // The time of day is set so that the request due at start is stamped 10:20:31.
    clock.setTimeOfDay({10, 20, static_cast<int>(31 - start / 1000)});
    at(start);
    const std::vector<Bytes> writes = takeWrites();
    ASSERT_EQ(writes.size(), 1u) << c.option;
    EXPECT_EQ(writes[0], c.request) << c.option;
    EXPECT_TRUE(form3().Text3->Text().startsWith(c.logLine)) << form3().Text3->Text().toStdString();
    // The answer is listed within half a second, and the search stops one second after it, at
    // start plus 1500.
    at(start + 500);
    EXPECT_EQ(form3().Text4->Text(), c.listed) << c.option;
    EXPECT_EQ(state().ModAddr[0], 31);
    EXPECT_EQ(state().ModelText, "6534");
    at(start + 1500);
    EXPECT_EQ(form3().cRun, 0);
    EXPECT_TRUE(form3().Option1->isEnabled());
    EXPECT_TRUE(form3().Menu4->isEnabled());
  }
}

// Before a protocol is chosen neither start runs any of its steps: it asks
// for one, ahead of the range check, and leaves the window as it was.
TEST_F(DetectionTest, Form3AsksForAProtocolBeforeASearchOrAQuery) {
  connect(Model::T6534K, 1, 9600);
  DetectionForm& f = form3();
  // A module count and two filled boxes that a start would clear, to show that neither start
  // touched them.
  state().cModCount = 2;
  f.Text3->setText("TX: 01\r\n");
  f.Text4->setText("6534 01  \r\n");
  f.Text1->setText("9");
  f.Text2->setText("3");  // a range that would be refused too
  for (CommandButton* start : {f.Command1, f.Command3}) {
    dialogs.answer(MsgResult::Ok);
    start->click();
    ASSERT_FALSE(dialogs.shown().empty());
    const ShownBox& box = dialogs.shown().back();
    EXPECT_EQ(box.text, "请先选择通讯协议");
    EXPECT_EQ(box.title, "系统信息");
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(state().cModCount, 2);
    EXPECT_EQ(f.Text3->Text(), "TX: 01\r\n");
    EXPECT_EQ(f.Text4->Text(), "6534 01  \r\n");
    EXPECT_TRUE(f.Command1->isEnabled() && f.Command3->isEnabled() && f.Option1->isEnabled());
    EXPECT_TRUE(f.Menu1->isEnabled() && f.Text1->isEnabled());
    EXPECT_FALSE(f.Command2->isEnabled());
    EXPECT_EQ(f.cRun, 0);
    EXPECT_EQ(state().cQuery, 0);
  }
  EXPECT_EQ(dialogs.shown().size(), 2u);
  at(8000);
  EXPECT_TRUE(takeWrites().empty());
  // An unchanged 9600 shows that the refused query never began its rate scan.
  EXPECT_EQ(program->form1().MSComm1.Settings(), "9600,n,8,1") << "no rate scan ran";
  EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");

  // Once a protocol is chosen, the same kind of start runs with no further box.
  chooseProtocol(3);
  f.Text1->setText("1");
  f.Text2->setText("1");
  f.Command1->click();
  at(9000);
  EXPECT_EQ(takeWrites().size(), 1u);
  EXPECT_EQ(dialogs.shown().size(), 2u);
}

// Frames come unasked, since nothing addresses the module at 200; each case gives the listed line
// and model text expected, or none when the frame is refused.
TEST_F(DetectionTest, AnswerChecksOfEachProtocol) {
  struct Case {
    int option;  // 0: Form2
    Bytes frame;
    bool accepted;
    QString listed;
    std::string modelText;
  };
  const Case cases[] = {
      {0, {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}, true, "6512 01  \r\n", "6512"},
      {0, {0x01, 0x03, 0x02, 0x65, 0x12, 0x19, 0x13}, false, "", ""},
      // Another function code with a right CRC passes all the same.
      {0, {0x01, 0x04, 0x02, 0x65, 0x12, 0x12, 0x6D}, true, "6512 01  \r\n", "6512"},
      {0, {0x01, 0x03, 0x02, 0x65, 0x05, 0x53, 0x17}, true, "6505 01  \r\n", "655"},
      {2, {0x4C, 0x57, 0x1F, 0x20, 0x00, 0x3F, 0x0D}, true, "(6534)  1F  \r\n", "6534"},
      {2, {0x4C, 0x57, 0x1F, 0x21, 0x00, 0x40, 0x0D}, false, "", ""},
      {2, {0x4C, 0x58, 0x1F, 0x20, 0x00, 0x3F, 0x0D}, false, "", ""},
      {1, {'!', '1', '9', '6', '5', '3', '4', '\r'}, true, "6534  19\r\n", "6534"},
      {1, {'>', '1', '9', '6', '5', '3', '4', '\r'}, false, "", ""},
      {3, {0x01, 0x03, 0x02, 0x65, 0x34, 0x92, 0xC3}, true, "6534 01  \r\n", "6534"},
      {3, {'!', '1', '9', '6', '5', '3', '4', '\r'}, false, "", ""},
  };
  connect(Model::T6534K, 200, 9600);  // silent: nothing asks it
  for (const Case& c : cases) {
    DetectionForm& f = c.option == 0 ? form2() : form3();
    program->registry().showForm(f);
    if (c.option != 0) chooseProtocol(c.option);
    // Cleared so that the model text checked comes only from this case's frame.
    state().ModelText.clear();
    line->farEndSend(c.frame, 9600);
    // 600 ms is past the half second within which a frame is taken.
    clock.advance(600);
    EXPECT_EQ(state().cRxReady, 0) << "taken whatever the outcome";
    EXPECT_EQ(f.Text4->Text(), c.listed) << c.option << " " << c.listed.toStdString();
    EXPECT_EQ(state().cModCount, c.accepted ? 1 : 0);
    EXPECT_EQ(state().ModelText, c.modelText);
    // The extra 1.5 s lets the after-answer wait run out before the next case, and the resets
    // clear what this case listed and counted.
    clock.advance(1500);
    f.Text4->setText("");
    state().cModCount = 0;
  }
}

// A lead character alone is dropped, both before any module is listed and after one is.
TEST_F(DetectionTest, LoneLeadCharacterIsNotAModule) {
  connect(Model::T6534K, 200, 9600);
  chooseProtocol(1);
  line->farEndSend({'!'}, 9600);  // nothing before it
  clock.advance(600);
  EXPECT_EQ(form3().Text4->Text(), "");
  line->farEndSend({'!', '1', 'F', '6', '5', '3', '4', '\r'}, 9600);
  clock.advance(600);
  ASSERT_EQ(form3().Text4->Text(), "6534  1F\r\n");
  // A marker in the second address slot, to catch a second module being stored.
  state().ModAddr[1] = 0x77;
  line->farEndSend({'!'}, 9600);
  clock.advance(600);
  EXPECT_EQ(state().cRxReady, 0);
  EXPECT_EQ(form3().Text4->Text(), "6534  1F\r\n") << "listed once";
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[1], 0x77);
  EXPECT_EQ(form3().Text3->Text().count("RX: "), 3) << "every frame keeps its RX line";
}

// A frame cut short after a whole one: the bytes it lacks still stand in
// RxBuf and would pass the check.
TEST_F(DetectionTest, ShortFramesAreDroppedInEveryProtocol) {
  struct Case {
    int option;  // 0: Form2
    Bytes whole;
    std::size_t sent;  // bytes of it in the second frame
    bool accepted;
  };
  const Bytes modbus = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};
  const Bytes hex = {0x4C, 0x57, 0x1F, 0x20, 0x00, 0x3F, 0x0D};
  const Bytes ascii = {'!', '1', 'F', '6', '5', '3', '4', '\r'};
  const Case cases[] = {
      {0, modbus, 6, false}, {0, modbus, 7, true}, {3, modbus, 5, false}, {3, modbus, 7, true},
      {2, hex, 5, false},    {2, hex, 6, true},    {2, hex, 2, false},    {1, ascii, 6, false},
      {1, ascii, 7, true},   {1, ascii, 2, false},
  };
  connect(Model::T6534K, 200, 9600);  // silent: nothing asks it
  for (const Case& c : cases) {
    DetectionForm& f = c.option == 0 ? form2() : form3();
    program->registry().showForm(f);
    if (c.option != 0) chooseProtocol(c.option);
    line->farEndSend(c.whole, 9600);
    clock.advance(600);
    // The whole frame must be accepted first, so that its bytes stand in the buffer when the short
    // one comes.
    ASSERT_EQ(state().cModCount, 1);
    f.Text4->setText("");
    state().cModCount = 0;
    // The second frame is the first `sent` bytes of the same whole frame.
    line->farEndSend(Bytes(c.whole.begin(), c.whole.begin() + c.sent), 9600);
    clock.advance(600);
    const std::string what = std::to_string(c.option) + "/" + std::to_string(c.sent);
    EXPECT_EQ(state().cRxReady, 0) << what;
    EXPECT_EQ(state().cModCount, c.accepted ? 1 : 0) << what;
    EXPECT_EQ(f.Text4->Text().isEmpty(), !c.accepted) << what;
    clock.advance(1500);
    f.Text4->setText("");
    state().cModCount = 0;
  }
}

// Without a protocol, even a frame that protocol 3 accepts elsewhere is neither listed nor logged.
TEST_F(DetectionTest, Form3WithoutAProtocolDropsEveryFrame) {
  connect(Model::T6534K, 200, 9600);
  line->farEndSend({0x01, 0x03, 0x02, 0x65, 0x34, 0x92, 0xC3}, 9600);
  clock.advance(600);
  EXPECT_EQ(state().cRxReady, 0);
  EXPECT_EQ(form3().Text4->Text(), "");
  EXPECT_EQ(form3().Text3->Text(), "") << "no RX line while no protocol is chosen";
}

// An answer with no search running is counted within 0.5 s, but the device menus are enabled only
// by 1.5 s, one second later.
TEST_F(DetectionTest, IdleAnswerIsListedAndEnablesTheDeviceMenus) {
  connect(Model::T6512K, 200, 9600);
  line->farEndSend({0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}, 9600);
  at(500);
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_FALSE(form2().Menu4->isEnabled());
  at(1500);
  EXPECT_TRUE(form2().Menu4->isEnabled());
  EXPECT_TRUE(form2().Menu6->isEnabled());
}

// With 255 modules already counted the list is full: a further answer is still listed, but the
// count stays 255 and the marker in slot 255 is not overwritten.
TEST_F(DetectionTest, A256thAnswerIsListedButNotCounted) {
  connect(Model::T6512K, 200, 9600);
  state().cModCount = 255;
  state().ModAddr[255] = 0x77;
  line->farEndSend({0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}, 9600);
  at(500);
  EXPECT_EQ(state().cModCount, 255);
  EXPECT_EQ(state().ModAddr[255], 0x77);
  EXPECT_EQ(form2().Text4->Text(), "6512 01  \r\n");
  at(1500);
  EXPECT_TRUE(form2().Menu4->isEnabled());
}

}  // namespace
}  // namespace km52t
