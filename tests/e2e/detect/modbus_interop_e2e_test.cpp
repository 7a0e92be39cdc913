// The address search of the single-phase window against a MODBUS RTU slave
// of another make (libmodbus), over a pair of pseudo-terminals.

#include <gtest/gtest.h>

#include "detect_e2e_fixture.h"
#include "support/slave_on_ptys.h"

namespace km52t {
namespace {

using test::ModbusSlave;

class ModbusInteropE2E : public DetectE2E, protected test::SlaveOnPtys {};

TEST_F(ModbusInteropE2E, SearchFindsALibmodbusSlave) {
  ASSERT_TRUE(relay.working());
  slave.emplace(slaveSide.slavePath(), 5, std::vector<std::uint16_t>{0x6512});
  ASSERT_TRUE(slave->serving()) << slave->error();
  startProgram(programSide.slavePath());
  ok("9600B", "T6512K");
  DetectionForm& f = form2();
  ASSERT_TRUE(f.isVisible());
  f.Text1->setText("4");
  f.Text2->setText("6");

  QTest::mouseClick(f.Command1, Qt::LeftButton);
  // Address 4 goes out within a second, 5 one second later.
  ASSERT_TRUE(waitFor([&] { return !f.Text4->Text().isEmpty(); }, 3500));
  EXPECT_EQ(f.Text4->Text(), "6512 05  \r\n");
  EXPECT_EQ(state().cModCount, 1);
  EXPECT_EQ(state().ModAddr[0], 5);
  EXPECT_EQ(state().ModelText, "6512");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].head, (Bytes{0x05, 0x03, 0x02, 0x65, 0x12, 0xE2, 0xD9}));

  ASSERT_TRUE(waitFor([&] { return f.Command1->isEnabled(); }, 2000));
  EXPECT_TRUE(f.Menu4->isEnabled());
  EXPECT_TRUE(f.Menu6->isEnabled());
  // Slaves 4 and 6 are not there: the request to 6, sent before the stop,
  // went unanswered like the one to 4.
  EXPECT_EQ(f.Text3->Text().count("TX: "), 3) << f.Text3->Text().toStdString();
  EXPECT_EQ(slave->answered(), 1);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(relay.working());
}

}  // namespace
}  // namespace km52t
