// Parameter read and write in every protocol, against the simulated module.

#include "params_fixture.h"

namespace km52t {
namespace {

TEST_F(ParamsTest, Form7ReadsTheModulesParameters) {
  ParamsForm& f = open(Model::T6512K, 5);
  module->setRatios(10, 20);
  module->setAutoUpload(600);
  f.Command4->click();
  const auto writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], Hex("05 03 00 04 00 05 C5 8C"));
  // The log line holds the request bytes, padding and the manual clock's time, and ends in CRLF.
  EXPECT_EQ(f.Text2->Text(), "TX: 05 03 00 04 00 05 C5 8C       10:20:30\r\n");
  // cState 1 marks a parameter read. It is still 1 after the answer, so a later good frame is
  // still taken as the read's answer.
  EXPECT_EQ(f.cState, 1);
  settle();
  EXPECT_TRUE(f.Text2->Text().contains("RX: 05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 47 "));
  EXPECT_EQ(f.Text1[0]->Text(), "5");
  EXPECT_EQ(f.Combo2->Text(), "9600B");
  EXPECT_EQ(f.Text5->Text(), "10");
  EXPECT_EQ(f.Text1[1]->Text(), "10");
  EXPECT_EQ(f.Text6->Text(), "20");
  EXPECT_EQ(f.Text1[2]->Text(), "20");
  EXPECT_EQ(f.Text1[3]->Text(), "600");
  // An auto-upload of 600 ticks Check2 and enables its box.
  EXPECT_TRUE(f.Check2->Value());
  EXPECT_TRUE(f.Text1[3]->isEnabled());
  EXPECT_EQ(f.cState, 1);

  // A damaged answer changes nothing; a good one later is still taken.
  f.Text1[1]->setText("3");
  // The last two bytes of this frame do not match its content, so it is dropped and Text1[1] keeps
  // the 3 set before.
  inject(Hex("05 03 0A 05 06 00 0A 00 14 19 00 00 05 8C 48"));
  EXPECT_EQ(f.Text1[1]->Text(), "3");
  Bytes off = Hex("05 03 0A 05 06 00 0A 00 14 19 00 00 05");
  // AppendCrc gives the same body a valid check, so this frame is taken.
  AppendCrc(off);
  inject(off);
  EXPECT_EQ(f.Text1[1]->Text(), "10");
  EXPECT_EQ(f.Text1[3]->Text(), "0") << "an auto-upload value below 10 is off";
  EXPECT_FALSE(f.Check2->Value());
  EXPECT_FALSE(f.Text1[3]->isEnabled());
}

TEST_F(ParamsTest, Form8ReadsInEachProtocol) {
  struct Case {
    int option;
    const char* request;
  };
  // MODBUS last: the ranges it reads stay in their boxes.
  for (const Case& c : {Case{1, "24 31 41 32 0D"}, Case{2, "4C 57 1A 20 00 3A 0D"},
                        Case{3, "1A 03 00 00 00 09 86 27"}}) {
    ParamsForm& f = open(Model::T6534K, 26, c.option);
    module->setRanges(400, 15);
    module->setRatios(2, 3);
    module->setBaud(9600);
    // The 9 set before the read is replaced by the address from the answer.
    f.Text1[0]->setText("9");
    f.Command4->click();
    EXPECT_EQ(takeWrites().at(0), Hex(c.request)) << c.option;
    settle();
    EXPECT_EQ(f.Text1[0]->Text(), "26") << c.option;
    // Only the MODBUS answer fills the range and ratio boxes from the module. The ASCII and
    // hexadecimal reads leave 250, 5, 1 and 1.
    EXPECT_EQ(f.Text3->Text(), c.option == 3 ? "400" : "250");
    EXPECT_EQ(f.Text4->Text(), c.option == 3 ? "1.5" : "5");
    EXPECT_EQ(f.Text5->Text(), c.option == 3 ? "2" : "1");
    EXPECT_EQ(f.Text1[2]->Text(), c.option == 3 ? "3" : "1");
    EXPECT_EQ(f.cState, c.option == 1 ? 0 : 1) << "an ASCII answer is taken once";
    f.Menu1_2->trigger();
    unlock();
  }
}

TEST_F(ParamsTest, Form7WritesAddressRateRatiosAndAutoUploadThenReadsThemBack) {
  ParamsForm& f = open(Model::T6512K, 1);
  // The other boxes keep the values the window opened with, and the write sends them as they are.
  f.Text1[0]->setText("2");
  f.Command5->click();
  auto writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], Hex("01 10 00 04 00 05 0A 02 06 00 01 00 01 19 00 00 00 A4 0A"));
  // cState 2 marks a write that is waiting for its answer.
  EXPECT_EQ(f.cState, 2);
  settle();
  EXPECT_EQ(module->address(), 2);
  // The address list is replaced by the one new address, and the shared ModAddr and cModCount
  // follow it.
  ASSERT_EQ(f.Combo1->ListCount(), 1);
  EXPECT_EQ(f.Combo1->Text(), "2");
  EXPECT_EQ(state().ModAddr[0], 2);
  EXPECT_EQ(state().cModCount, 1);
  writes = takeWrites();
  ASSERT_EQ(writes.size(), 1u) << "the read-back went out in the decoder's tick";
  EXPECT_EQ(writes[0], Hex("02 03 00 04 00 05 C4 3B"));
  EXPECT_EQ(f.cState, 1);
  EXPECT_FALSE(f.Command4->isEnabled());
  // The lock still runs from the write's click, so it ends at the same time as it would without
  // the read-back.
  at(1000);
  EXPECT_TRUE(f.Command4->isEnabled()) << "the read-back does not lengthen the lock";

  f.Text1[1]->setText("1000");
  f.Text1[2]->setText("2000");
  // Ticking Check2 enables Text1[3] so that 65535 can go in.
  f.Check2->click();
  f.Text1[3]->setText("65535");
  f.Combo2->setText("19200B");
  f.Command5->click();
  EXPECT_EQ(takeWrites().at(0), Hex("02 10 00 04 00 05 0A 02 07 03 E8 07 D0 19 00 FF FF 9D A4"));
  settle();
  EXPECT_EQ(module->baud(), 19200);
  EXPECT_EQ(module->voltRatio(), 1000);
  EXPECT_EQ(module->currRatio(), 2000);
  EXPECT_EQ(module->autoUpload(), 65535);
  EXPECT_EQ(program->form1().MSComm1.Settings(), "9600,n,8,1") << "the port keeps its rate";
}

TEST_F(ParamsTest, WrittenValuesComeBackThroughTheRead) {
  ParamsForm& f = open(Model::T6512K, 1);
  f.Text1[0]->setText("9");
  f.Text1[1]->setText("40");
  f.Text1[2]->setText("60");
  f.Check2->click();
  f.Text1[3]->setText("300");
  f.Command5->click();
  settle();  // write answered, read-back sent
  settle();  // read-back answered
  EXPECT_EQ(module->address(), 9);
  EXPECT_EQ(f.Text5->Text(), "40");
  EXPECT_EQ(f.Text6->Text(), "60");
  EXPECT_EQ(f.Text1[3]->Text(), "300");
  EXPECT_TRUE(f.Check2->Value());

  // Every later activation lists only the new address.
  f.Menu1_2->trigger();
  // The detection window's list is set to the one new address before the window is entered again.
  state().ModAddr[0] = 9;
  state().cModCount = 1;
  form2().Menu6->setEnabled(true);
  form2().Menu6->trigger();
  EXPECT_EQ(f.Combo1->ListCount(), 1);
  EXPECT_EQ(f.Combo1->Text(), "9");
}

TEST_F(ParamsTest, Form8ModbusWriteListsTheNewAddressNotTheEchoes) {
  ParamsForm& f = open(Model::T6534K, 1, 3);
  f.Text1[0]->setText("2");
  f.Command5->click();
  EXPECT_EQ(takeWrites().at(0), Hex("01 10 00 04 00 04 08 02 06 00 01 00 01 19 00 C7 FC"));
  settle();
  EXPECT_EQ(module->address(), 2);
  EXPECT_EQ(f.Combo1->Text(), "2");
  EXPECT_EQ(state().ModAddr[0], 2) << "the echo comes from the old, now silent address";
  EXPECT_EQ(state().cModCount, 1);
  // The read-back goes to the new address.
  EXPECT_EQ(takeWrites().at(0), Hex("02 03 00 00 00 09 85 FF"));
}

TEST_F(ParamsTest, HexWriteSendsSetAddressThenSetBaud) {
  ParamsForm& f = open(Model::T6534K, 1, 2);
  f.Text1[0]->setText("7");
  f.Command5->click();
  // In hexadecimal the address is set first, and the log shows the request with its time.
  EXPECT_EQ(takeWrites().at(0), Hex("4C 57 01 21 07 29 0D"));
  EXPECT_TRUE(f.Text2->Text().startsWith("TX: 4C 57 01 21 07 29 0D      10:20:30\r\n"));
  settle();
  EXPECT_EQ(module->address(), 7);
  EXPECT_EQ(f.Combo1->Text(), "7");
  EXPECT_EQ(state().ModAddr[0], 7);
  // The rate is then set at the new address, and cState 20 marks that step.
  EXPECT_EQ(takeWrites().at(0), Hex("4C 57 07 22 06 2F 0D"));
  EXPECT_TRUE(f.Text2->Text().contains("TX: 4C 57 07 22 06 2F 0D      "));
  EXPECT_EQ(f.cState, 20);
  // The echo of the SetBaud request shows in the log as received, but Combo2 keeps 9600B.
  EXPECT_TRUE(f.Text2->Text().contains("RX: 4C 57 07 22 06 2F 0D "));
  EXPECT_EQ(f.Combo2->Text(), "9600B");
  // An answer that names another rate puts that rate into Combo2.
  inject(Hex("4C 57 07 22 04 2D 0D"));
  EXPECT_EQ(f.Combo2->Text(), "2400B") << "a SetBaud answer shows the rate in force";
  // Setting Combo2 back keeps the next write from sending that rate.
  f.Combo2->setText("9600B");

  // A new rate: the module takes it, and its answer comes at that rate.
  unlock();
  f.Text1[0]->setText("8");
  f.Combo2->setText("4800B");
  f.Command5->click();
  settle();
  // The last write is the SetBaud at the new address 8. The second settle lets the module's answer
  // arrive.
  EXPECT_EQ(takeWrites().back(), Hex("4C 57 08 22 05 2F 0D"));
  settle();
  EXPECT_EQ(module->address(), 8);
  EXPECT_EQ(module->baud(), 4800);
}

TEST_F(ParamsTest, AsciiWriteIsConfirmedByAnyFrame) {
  ParamsForm& f = open(Model::T6534K, 1, 1);
  f.Text1[0]->setText("5");
  f.Command5->click();
  // One ASCII frame carries the new address, with no second step and no read-back.
  EXPECT_EQ(takeWrites().at(0), Chars("%0105000601\r"));
  settle();
  EXPECT_EQ(module->address(), 5);
  EXPECT_EQ(f.Combo1->Text(), "5");
  EXPECT_EQ(state().ModAddr[0], 5);
  EXPECT_EQ(f.cState, 0);
  EXPECT_TRUE(takeWrites().empty()) << "no read-back";

  unlock();
  f.Text1[0]->setText("6");
  f.Combo2->setText("4800B");
  f.Command5->click();
  // The module stays silent for one frame, so only the injected frame can answer.
  module->setFault(sim::Fault::NoAnswer, 1);
  inject(Chars("!\r"));  // too short for a rate, still the write's answer
  EXPECT_EQ(f.Combo1->Text(), "6");
  EXPECT_EQ(f.Combo2->Text(), "4800B");
  EXPECT_EQ(f.cState, 0);
}

TEST_F(ParamsTest, AddressesOutsideOneTo250AreRefused) {
  ParamsForm& f = open(Model::T6512K, 4);
  // An energy read leaves its state behind: a refused write must keep it.
  module->setEnergyCounts(10800, 0);
  f.Command1->click();
  settle();
  ASSERT_EQ(f.Text7->Text(), "1.25");
  ASSERT_EQ(f.cState, 3);
  unlock();
  takeWrites();
  for (const char* bad : {"0", "251"}) {
    // Combo2 is changed before each refusal, to show that the refused write also puts the rate
    // back.
    f.Combo2->setText("1200B");
    {
      // Only text that got past the box's own rule can hold such a value.
      const QSignalBlocker quiet(f.Text1[0]);
      f.Text1[0]->setText(bad);
    }
    // The refusal shows a warning, which is answered with OK here.
    dialogs.answer(MsgResult::Ok);
    f.Command5->click();
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().back().text, "警告，输入的数值超出地址可设置的范围！");
    EXPECT_EQ(dialogs.shown().back().title, "KM52T");
    EXPECT_EQ(dialogs.shown().back().buttons, MsgButtons::Ok);
    EXPECT_EQ(dialogs.shown().back().icon, MsgIcon::None);
    // The address box returns to 4, the address the window opened with, and Combo2 and the status
    // bar return to 9600B.
    EXPECT_EQ(f.Text1[0]->Text(), "4") << bad;
    EXPECT_EQ(f.Combo2->Text(), "9600B");
    EXPECT_EQ(f.StatusBar1->panel(2), "波特率：9600B");
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(f.cState, 3) << bad;
    EXPECT_TRUE(f.Command5->isEnabled()) << "no lock";
  }
  {
    const QSignalBlocker quiet(f.Text1[0]);
    f.Text1[0]->setText("250");
  }
  f.Command5->click();
  // 250 is past the box's own limit of 249 but inside the write's range, so it goes out in the
  // frame.
  EXPECT_EQ(takeWrites().at(0).at(7), 250);
}

// A request on the lost line tells it again, ahead of the address check of
// "设  置", and none of its steps run: no state, no lock, the password kept.
TEST_F(ParamsTest, ARequestOnTheLostLineTellsItAgainAndStartsNothing) {
  ParamsForm& f = open(Model::T6512K, 1);
  password(f, "731562", true);
  // No request sets this value, so any change to cState would show.
  f.cState = 7;
  // An address of 0 would be refused, so the message about the lost line must come before that
  // check.
  f.Text1[0]->setText("0");
  // This first OK answers the message about the loss itself.
  dialogs.answer(MsgResult::Ok);  // the loss itself
  line->vanish();
  ASSERT_TRUE(program->form1().MSComm1.LineLost());
  std::size_t told = dialogs.shown().size();
  for (CommandButton* b : {f.Command4, f.Command5, f.Command1, f.Command2}) {
    dialogs.answer(MsgResult::Ok);
    b->click();
    ASSERT_EQ(dialogs.shown().size(), ++told) << b->objectName().toStdString();
    EXPECT_EQ(dialogs.shown().back().text, "串口已断开，请检查连接后重新设置串口！");
    EXPECT_EQ(f.cState, 7);
    for (CommandButton* locked : {f.Command4, f.Command5, f.Command1, f.Command2})
      EXPECT_TRUE(locked->isEnabled()) << locked->objectName().toStdString();
  }
  EXPECT_TRUE(line->written().empty());
  // Nothing went into the log either.
  EXPECT_EQ(f.Text2->Text(), "");
}

TEST_F(ParamsTest, AShortFrameReadsNothingAnEarlierFrameLeft) {
  ParamsForm& f = open(Model::T6512K, 5);
  module->setRatios(10, 20);
  f.Command4->click();
  settle();
  ASSERT_EQ(f.Text1[1]->Text(), "10");
  f.Text1[1]->setText("3");
  // The first five bytes again: the rest of RxBuf still holds the answer.
  inject(Hex("05 03 0A 05 06"));
  // The short frame is not taken, so the 3 set before stays and the read keeps its state of 1.
  EXPECT_EQ(f.Text1[1]->Text(), "3");
  EXPECT_EQ(f.cState, 1);
}

}  // namespace
}  // namespace km52t
