// The single-phase parameter window against a MODBUS RTU slave of another
// make (libmodbus), over a pair of pseudo-terminals.

#include <gtest/gtest.h>

#include "e2e/detect/detect_e2e_fixture.h"
#include "support/slave_on_ptys.h"

namespace km52t {
namespace {

class ParamsInteropE2E : public DetectE2E, protected test::SlaveOnPtys {};

TEST_F(ParamsInteropE2E, ReadsAndWritesTheSlavesRegisters) {
  ASSERT_TRUE(relay.working());
  // Model, two unused, ranges, address 5 at 9600, ratios 10 and 20, the
  // fixed word, auto-upload 600; then the energy block.
  std::vector<std::uint16_t> regs{0x6512, 0, 250, 50, 0x0506, 10, 20, 0x1900, 600};
  regs.resize(0x14, 0);
  regs[0x0D] = 10800;  // forward energy, low word
  slave.emplace(slaveSide.slavePath(), 5, regs);
  ASSERT_TRUE(slave->serving()) << slave->error();
  startProgram(programSide.slavePath());
  ok("9600B", "T6512K");
  state().ModAddr[0] = 5;
  state().cModCount = 1;
  state().ModelText = "6512";
  form2().Menu6->setEnabled(true);
  form2().Menu6->trigger();
  ParamsForm& f = program->form7();
  ASSERT_TRUE(f.isVisible());

  QTest::mouseClick(f.Command4, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return f.Text1[3]->Text() == "600"; }, 2000))
      << f.Text2->Text().toStdString();
  EXPECT_EQ(f.Text1[0]->Text(), "5");
  EXPECT_EQ(f.Combo2->Text(), "9600B");
  EXPECT_EQ(f.Text5->Text(), "10");
  EXPECT_EQ(f.Text6->Text(), "20");
  EXPECT_TRUE(f.Check2->Value());

  // The slave answers only at its own id: the address stays 5.
  ASSERT_TRUE(waitFor([&] { return f.Command5->isEnabled(); }, 2000));
  f.Text1[1]->setText("300");
  f.Text1[2]->setText("400");
  f.Text1[3]->setText("120");
  const int before = slave->answered();
  QTest::mouseClick(f.Command5, Qt::LeftButton);
  // The write's echo, then the read-back.
  ASSERT_TRUE(waitFor([&] { return slave->answered() >= before + 2; }, 2000));
  ASSERT_TRUE(waitFor([&] { return f.Text5->Text() == "300"; }, 1000));
  const std::vector<std::uint16_t> now = slave->registers();
  EXPECT_EQ(now[4], 0x0506);
  EXPECT_EQ(now[5], 300);
  EXPECT_EQ(now[6], 400);
  EXPECT_EQ(now[7], 0x1900);
  EXPECT_EQ(now[8], 120);
  EXPECT_EQ(f.Text6->Text(), "400");
  EXPECT_EQ(f.Combo1->Text(), "5");

  // The energy, scaled by the ratios just read: 10800 x 250 x 300 x 5 x 400 / 10800000.
  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 2000));
  QTest::mouseClick(f.Command1, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !f.Text7->Text().isEmpty(); }, 2000));
  EXPECT_EQ(f.Text7->Text(), "150000.0");
  EXPECT_TRUE(relay.working());
}

}  // namespace
}  // namespace km52t
