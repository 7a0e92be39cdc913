// The single-phase window against a MODBUS RTU slave of another make
// (libmodbus) over a pair of pseudo-terminals: the shown values are the
// slave's holding registers through the window's scale.

#include <gtest/gtest.h>

#include "measure_e2e_fixture.h"
#include "support/slave_on_ptys.h"

namespace km52t {
namespace {

using test::ModbusSlave;

class MeasureInteropE2E : public MeasureE2E, protected test::SlaveOnPtys {};

TEST_F(MeasureInteropE2E, ShowsTheSlavesRegisters) {
  ASSERT_TRUE(relay.working());
  std::vector<std::uint16_t> regs(0x52, 0);
  regs[0x0000] = 0x6512;
  regs[0x000C] = 0x00A4;  // forward count 10800000
  regs[0x000D] = 0xCB80;
  regs[0x000F] = 21600;  // reverse count
  const std::uint16_t measure[] = {9000, 4000, 0xFFFF - 1000, 0x8000, 5000, 0xFFFF, 4999};
  for (std::size_t i = 0; i < std::size(measure); ++i) regs[0x0048 + i] = measure[i];
  slave.emplace(slaveSide.slavePath(), 5, regs);
  ASSERT_TRUE(slave->serving()) << slave->error();
  startProgram(programSide.slavePath());
  MeasureForm& f = enter(Model::T6512K, 5);
  f.Text5->selectAll();
  QTest::keyClicks(f.Text5, "2");  // K = 250 x 2 x 5 x 1 = 2500

  ASSERT_TRUE(acquire(f, 2, 3500)) << f.Text2->Text().toStdString();
  EXPECT_EQ(slave->answered(), 2);
  EXPECT_EQ(box(f, 0), "450.0");      // 0.9 x 250 x 2
  EXPECT_EQ(box(f, 3), "2.0");        // 0.4 x 5
  EXPECT_EQ(box(f, 12), "-250.0");    // -0.1 x K
  EXPECT_EQ(box(f, 13), "-8191.75");  // 8000 is -32767
  EXPECT_EQ(box(f, 14), "1250.0");
  EXPECT_EQ(box(f, 15), "0.0");  // FFFF is zero
  EXPECT_EQ(f.Text7->Text(), "49.99");
  EXPECT_EQ(box(f, 9), "2500.0");  // 10800000 x K / 10800000
  EXPECT_EQ(box(f, 10), "5.0");
  EXPECT_EQ(box(f, 11), "2495.0");
  EXPECT_TRUE(relay.working());
}

}  // namespace
}  // namespace km52t
