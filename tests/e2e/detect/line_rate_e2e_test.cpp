// A module on a real line answers only at its own rate, and its answer ends
// as one frame.

#include <gtest/gtest.h>

#include "link/modbus_frames.h"
#include "sim_detect_fixture.h"

namespace km52t {
namespace {

const Bytes kAnswer = {0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19};

TEST_F(SimDetectE2E, AModuleAnswersOnlyWhenThePortRunsAtItsRate) {
  ASSERT_TRUE(startWithModule("T6512K", 1, 9600));

  ok("4800B", "T6512K");
  ASSERT_TRUE(form1().MSComm1.PortOpen());
  form1().MSComm1.Output(modbus::ReadModel(1));
  EXPECT_FALSE(waitFor([&] { return !frames.empty() || state().RxCount > 0; }, 1000));
  EXPECT_EQ(state().cRxReady, 0);

  form2().Menu2_1->trigger();
  ASSERT_TRUE(form1().isVisible());
  ASSERT_FALSE(form1().MSComm1.PortOpen());
  ok("9600B", "T6512K");
  ASSERT_TRUE(form1().MSComm1.PortOpen());
  form1().MSComm1.Output(modbus::ReadModel(1));
  ASSERT_TRUE(waitFor([&] { return !frames.empty(); }, 2000));
  EXPECT_EQ(frames[0].rxReady, 1);
  EXPECT_EQ(frames[0].head, kAnswer);
  EXPECT_EQ(state().RxCount, 0);

  // The idle window takes it: listed, and cRxReady back to 0.
  ASSERT_TRUE(waitFor([&] { return !form2().Text4->Text().isEmpty(); }, 1000));
  EXPECT_EQ(form2().Text4->Text(), "6512 01  \r\n");
  EXPECT_EQ(state().cRxReady, 0);
  // Not split into more frames.
  EXPECT_EQ(frames.size(), 1u);
}

}  // namespace
}  // namespace km52t
