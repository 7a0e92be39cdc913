// Energy read and clear, and the operation password.

#include "params_fixture.h"

namespace km52t {
namespace {

// With both ratios at 1, each count is worth 1/8640, so 10800 forward counts show 1.25. The total
// is forward minus reverse.
TEST_F(ParamsTest, EnergyIsScaledByTheBoxesOfTheWindow) {
  ParamsForm& f = open(Model::T6512K, 5);
  module->setEnergyCounts(10800, 0);
  f.Command1->click();
  EXPECT_EQ(takeWrites().at(0), Hex("05 03 00 0C 00 08 85 8B"));
  // cState 3 marks an energy read that is waiting for its answer.
  EXPECT_EQ(f.cState, 3);
  settle();
  EXPECT_EQ(f.Text7->Text(), "1.25");
  EXPECT_EQ(f.Text8->Text(), "0.0");
  EXPECT_EQ(f.Text9->Text(), "1.25");
  // The value also goes into the shared program state, not only into the box.
  EXPECT_DOUBLE_EQ(state().EnergyFwd, 1.25);

  // The ratios that a read fills in scale the next energy answer.
  unlock();
  // The ratios 10 and 20 multiply to 200. So 10800 forward counts give 1.25 x 200 = 250.0, 21600
  // reverse counts give 500.0, and the total is 250 - 500 = -250.0.
  module->setRatios(10, 20);
  f.Command4->click();
  settle();
  // Each request locks the buttons for a second, hence the unlock before the next click.
  unlock();
  module->setEnergyCounts(10800, 21600);
  f.Command1->click();
  settle();
  EXPECT_EQ(f.Text7->Text(), "250.0");
  EXPECT_EQ(f.Text8->Text(), "500.0");
  EXPECT_EQ(f.Text9->Text(), "-250.0");
}

TEST_F(ParamsTest, EnergyAnswersOfTheExamples) {
  struct Case {
    Model model;
    const char* frame;
    const char* fwd;
    const char* rev;
    const char* total;
  };
  const Case cases[] = {
      {Model::T6512K, "05 03 10 00 00 2A 30 00 00 00 00 00 00 00 00 00 00 00 00 7F 73", "1.25",
       "0.0", "1.25"},
      {Model::T6534K, "05 03 08 00 00 2A 30 00 00 00 00 C7 29", "1.25", "0.0", "1.25"},
  };
  for (const Case& c : cases) {
    ParamsForm& f = open(c.model, 5);
    // With the module silent, only the injected frames answer the request.
    module->setFault(sim::Fault::NoAnswer);
    f.Command1->click();
    inject(Hex(c.frame));
    EXPECT_EQ(f.Text7->Text(), c.fwd);
    EXPECT_EQ(f.Text8->Text(), c.rev);
    EXPECT_EQ(f.Text9->Text(), c.total);
    // One wrong byte: the boxes keep their texts.
    Bytes bad = Hex(c.frame);
    // Flipping one bit of a data byte breaks the frame's check, so the frame is dropped.
    bad[5] ^= 1;
    inject(bad);
    EXPECT_EQ(f.Text7->Text(), c.fwd);
    // Leaving through Menu1_2 lets the next case open the window afresh for its own model.
    f.Menu1_2->trigger();
    unlock();
  }
}

TEST_F(ParamsTest, Form8EnergyInTheOtherProtocolsUsesTheTypedRatios) {
  for (int option : {1, 2}) {
    ParamsForm& f = open(Model::T6534K, 26, option);
    // The reverse count has only its top bit set, which is 2^31.
    module->setEnergyCounts(10800, 0x80000000u);
    f.Text5->setFocus();
    f.Text5->selectAll();
    // The typed ratio 2 is used as it stands, with no read to fill the boxes: 10800 x 2 / 8640 =
    // 2.5.
    QTest::keyClicks(f.Text5, "2");
    f.Command1->click();
    EXPECT_EQ(takeWrites().at(0), option == 1 ? Chars("#1AZ\r") : Hex("4C 57 1A 30 0E 58 0D"));
    settle();
    EXPECT_EQ(f.Text7->Text(), "2.5") << option;
    // A count with its highest bit set is unsigned: 2^31 x 2500 / 10800000.
    EXPECT_NEAR(state().EnergyRev, 497102.7, 0.1) << option;
    // The box shows four decimals of the exact value 497102.69629..., while EnergyRev is only
    // checked to within 0.1.
    EXPECT_EQ(f.Text8->Text(), "497102.6963");
    f.Menu1_2->trigger();
    unlock();
  }
}

// Counts with more digits than a float holds show to their last decimal.
TEST_F(ParamsTest, EnergyIsExactToItsLastDecimalInEveryWindowAndProtocol) {
  const struct {
    Model model;
    int option;
  } cases[] = {{Model::T6512K, 3}, {Model::T6534K, 3}, {Model::T6534K, 2}, {Model::T6534K, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE((c.model == Model::T6512K ? "T6512K" : "T6534K, protocol ") +
                 std::to_string(c.option));
    ParamsForm& f = open(c.model, 5, c.option);
    // 4294967295 / 8640 = 497102.69618... shows .6962. That is one count less than 2 x 2^31 in the
    // previous test, whose value rounds to .6963. Also 12345678 / 8640 = 1428.8979, and the total
    // is their difference.
    module->setEnergyCounts(4294967295u, 12345678u);
    f.Command1->click();
    settle();
    EXPECT_EQ(f.Text7->Text(), "497102.6962");
    EXPECT_EQ(f.Text8->Text(), "1428.8979");
    EXPECT_EQ(f.Text9->Text(), "495673.7983");
    f.Menu1_2->trigger();
    unlock();
  }
}

TEST_F(ParamsTest, TheOperationPasswordIsComparedExactly) {
  ParamsForm& f = open(Model::T6512K, 1);
  // Each wrong entry follows a right one, so every case checks that a failed entry takes back an
  // unlock already given.
  for (const char* wrong : {" 731562", "731562 ", "73156", "", "7315620"}) {
    password(f, "731562", true);
    ASSERT_TRUE(f.Command2->isEnabled());
    password(f, QString::fromUtf8(wrong), false);
    EXPECT_FALSE(f.Command2->isEnabled()) << '"' << wrong << '"';
    EXPECT_EQ(dialogs.shown().back().text, "输入的操作密码错误！");
    EXPECT_EQ(dialogs.shown().back().icon, MsgIcon::None);
  }
  // The first box shown is the prompt of the first entry: an input box, masked, with no default
  // text.
  const ShownBox& ask = dialogs.shown().front();
  EXPECT_EQ(ask.kind, ShownBox::Kind::Input);
  EXPECT_EQ(ask.text, "请输入操作密码：");
  EXPECT_EQ(ask.title, "操作密码输入");
  EXPECT_EQ(ask.defaultText, "");
  EXPECT_EQ(ask.echo, InputEcho::Masked);
  // The password never appears in any dialog text or in the Text2 log.
  for (const ShownBox& b : dialogs.shown()) EXPECT_FALSE(b.text.contains("731562"));
  EXPECT_FALSE(f.Text2->Text().contains("731562"));

  // The password lives in the settings, as a hash.
  EXPECT_EQ(program->settings().operationPasswordHash.find("731562"), std::string::npos);
}

TEST_F(ParamsTest, EachClearNeedsThePasswordAgain) {
  ParamsForm& f = open(Model::T6512K, 1);
  module->setEnergyCounts(5000, 7000);
  password(f, "731562", true);
  f.Command2->click();
  EXPECT_EQ(takeWrites().at(0),
            Hex("01 10 00 0C 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 09 00"));
  // cState 4 marks a clear that is waiting for its answer. The clear button is disabled at once,
  // so one entry of the password allows one clear.
  EXPECT_EQ(f.cState, 4);
  EXPECT_FALSE(f.Command2->isEnabled());
  settle();
  EXPECT_EQ(module->forwardCount(), 0u);
  EXPECT_EQ(module->reverseCount(), 0u);
  // After the clear's answer the window reads the energy again and moves to cState 3. The next
  // settle shows the zeroed counts.
  EXPECT_EQ(takeWrites().at(0), Hex("01 03 00 0C 00 08 84 0F")) << "the re-read";
  EXPECT_EQ(f.cState, 3);
  settle();
  EXPECT_EQ(f.Text7->Text(), "0.0");
  EXPECT_EQ(f.Text8->Text(), "0.0");
  EXPECT_EQ(f.Text9->Text(), "0.0");
  unlock();
  EXPECT_FALSE(f.Command2->isEnabled()) << "the lock gives 清零 nothing back";

  // An unlock lasts while the user is away.
  password(f, "731562", true);
  f.Menu1_2->trigger();
  // Coming back through the detection window's Menu6 keeps this window's unlock, while the
  // three-phase window's clear stays disabled.
  form2().Menu6->setEnabled(true);
  state().cModCount = 1;
  form2().Menu6->trigger();
  EXPECT_TRUE(f.Command2->isEnabled());
  EXPECT_FALSE(program->form8().Command2->isEnabled()) << "each window has its own";
}

TEST_F(ParamsTest, AClearAnswerFromAnotherAddressIsIgnored) {
  ParamsForm& f = open(Model::T6534K, 5, 3);
  module->setFault(sim::Fault::NoAnswer);
  password(f, "731562", true);
  f.Command2->click();
  // Drops the clear request so that only a re-read can show up in the writes later.
  takeWrites();
  // This answer names address 6 while the window talks to 5, so the state stays at 4 and no
  // re-read goes out.
  inject(Hex("06 10 00 0C 00 08 00 7B"));
  EXPECT_EQ(f.cState, 4);
  EXPECT_TRUE(takeWrites().empty());
  inject(Hex("05 10 00 0C 00 08 00 48"));
  EXPECT_EQ(f.cState, 3);
  EXPECT_EQ(takeWrites().at(0), Hex("05 03 00 0C 00 04 85 8E"));
}

TEST_F(ParamsTest, HexAndAsciiClears) {
  {
    ParamsForm& f = open(Model::T6534K, 1, 2);
    module->setEnergyCounts(10800, 10800);
    password(f, "731562", true);
    f.Command2->click();
    // In hexadecimal the clear is answered and then followed by a re-read, as in MODBUS.
    EXPECT_EQ(takeWrites().at(0), Hex("4C 57 01 31 00 00 00 00 32 0D"));
    settle();
    EXPECT_EQ(module->forwardCount(), 0u);
    EXPECT_EQ(takeWrites().at(0), Hex("4C 57 01 30 0E 3F 0D"));
    settle();
    EXPECT_EQ(f.Text9->Text(), "0.0");
    f.Menu1_2->trigger();
    unlock();
  }
  ParamsForm& f = open(Model::T6534K, 0x1F, 1);
  module->setEnergyCounts(10800, 0);
  password(f, "731562", true);
  // A value placed in the box beforehand shows that the clear zeroes the boxes itself.
  f.Text7->setText("9.5");
  f.Command2->click();
  EXPECT_EQ(takeWrites().at(0), Chars("&1F+0000000048\r"));
  settle();
  EXPECT_EQ(module->forwardCount(), 0u);
  EXPECT_EQ(f.Text7->Text(), "0.0");
  EXPECT_EQ(f.Text8->Text(), "0.0");
  EXPECT_EQ(f.Text9->Text(), "0.0");
  // The ASCII clear sets the boxes to 0.0 when it is answered, and it stays at cState 4 with no
  // read after it.
  EXPECT_EQ(f.cState, 4) << "no re-read in ASCII";
  EXPECT_TRUE(takeWrites().empty());
  // With cState still at 4, a later frame, even a minute on, is again taken as the clear's answer
  // and zeroes the boxes once more.
  f.Text7->setText("x");
  clock.advance(60000);
  inject(Chars("anything\r"));
  EXPECT_EQ(f.Text7->Text(), "0.0");
}

TEST_F(ParamsTest, Form8WithoutProtocolLocksButSendsNothing) {
  ParamsForm& f = open(Model::T6534K, 1, 3);
  // The state is set by hand so the loop can see that no button changes it.
  f.cState = 3;
  f.Menu1_2->trigger();
  // cOption 0 leaves the three-phase detection window with no protocol chosen, and its Menu6
  // reopens the parameter window in that state.
  form3().cOption = 0;
  state().cModCount = 1;
  form3().Menu6->setEnabled(true);
  form3().Menu6->trigger();
  password(f, "731562", true);
  // Each button still takes the one-second lock, which disables Command4, even though nothing goes
  // out.
  for (CommandButton* b : {f.Command4, f.Command5, f.Command1, f.Command2}) {
    b->click();
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(f.cState, 3);
    EXPECT_FALSE(f.Command4->isEnabled());
    unlock();
  }
  // The clear used up the unlock even though it sent nothing.
  EXPECT_FALSE(f.Command2->isEnabled());
}

}  // namespace
}  // namespace km52t

namespace km52t {
namespace {

TEST_F(ParamsTest, AnEmptyRatioBoxShowsNoEnergy) {
  ParamsForm& f = open(Model::T6534K, 1, 2);
  module->setEnergyCounts(10800, 0);
  f.Text7->setText("3.0");
  // Emptying Text6 is possible only on this window, where an empty ratio box stays empty.
  f.Text6->setFocus();
  f.Text6->selectAll();
  QTest::keyClick(f.Text6, Qt::Key_Delete);
  ASSERT_EQ(f.Text6->Text(), "");
  f.Command1->click();
  settle();
  EXPECT_EQ(f.Text7->Text(), "") << "no scale, so no value rather than a wrong one";
  EXPECT_EQ(f.Text9->Text(), "");
  unlock();
  // Typing 1 back restores the scale. The count has grown in the meantime, so only the start of
  // the value is checked.
  QTest::keyClicks(f.Text6, "1");
  f.Command1->click();
  settle();
  EXPECT_TRUE(f.Text7->Text().startsWith("1.25")) << "the module counts on meanwhile";
}

// The ratio boxes of the three-phase window take any number of digits in
// ASCII and hexadecimal. An energy a double holds shows in full; one past it,
// or 0 x an infinite K, shows nothing rather than "inf" or "nan".
TEST_F(ParamsTest, EnergyShowsInFullUntilItPassesADouble) {
  // Both ratio boxes get the same text, so the scale is the product of two such numbers. With 1e20
  // in each, 10800 counts give 1.25e40, above a float's range but inside a double's.
  const QString big = "1" + QString(20, '0');    // K = 1.25e43
  const QString huge = "1" + QString(200, '0');  // K beyond a double
  const QString e40 = "125" + QString(38, '0') + ".0";
  const struct {
    const char* name;
    QString ratio;
    std::uint32_t fwd, rev;
    QString forward, reverse, total;
  } cases[] = {
      {"forward past a float", big, 10800, 0, e40, "0.0", e40},
      {"reverse past a float", big, 0, 10800, "0.0", e40, "-" + e40},
      {"forward past a double", huge, 10800, 0, "", "", ""},
      {"reverse past a double", huge, 0, 10800, "", "", ""},
      {"zero times infinity", huge, 0, 0, "", "", ""},
  };
  for (int option : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (option == 1 ? " ASCII" : " hexadecimal"));
      ParamsForm& f = open(Model::T6534K, 1, option);
      module->setEnergyCounts(c.fwd, c.rev);
      // The energy boxes are filled first, to show that a read that cannot show a value empties
      // them instead of leaving old text.
      for (TextBox* b : {f.Text7, f.Text8, f.Text9}) b->setText("3.0");
      for (TextBox* b : {f.Text5, f.Text6}) {
        // setText skips the typing rules, and the assertion shows that the box keeps every digit.
        b->setText(c.ratio);
        ASSERT_EQ(b->Text(), c.ratio);
      }
      f.Command1->click();
      settle();
      EXPECT_EQ(f.Text7->Text(), c.forward);
      EXPECT_EQ(f.Text8->Text(), c.reverse);
      EXPECT_EQ(f.Text9->Text(), c.total);
      f.Menu1_2->trigger();
      unlock();
    }
  }
}

}  // namespace
}  // namespace km52t
