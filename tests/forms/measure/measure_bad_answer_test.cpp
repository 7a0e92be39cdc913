// A module that keeps answering, but with frames that fail their check: the
// wait goes on, and the time-out blanks the request's groups as it blanks
// those of a silent module. The next good answer brings the readings back.

#include <set>

#include "measure_fixture.h"

namespace km52t {
namespace {

using Fault = sim::Fault;

struct BadAnswer {
  const char* name;
  Model model;
  int option;         // the three-phase protocol; 3 for the single-phase window
  std::uint8_t step;  // cStep before the tick that sends the request
  Fault fault;
  std::size_t corruptIndex;  // for Fault::CorruptByte
  std::set<int> blanked;     // Text1 boxes, and 16 for Text7
};

void PrintTo(const BadAnswer& c, std::ostream* os) {
  *os << c.name;
}

class MeasureBadAnswer : public MeasureTest, public ::testing::WithParamInterface<BadAnswer> {
 protected:
  QString shown(const MeasureForm& f, int box) const {
    return box == 16 ? f.Text7->Text() : Box(f, box);
  }
  // Every box the window has, Text7 only where its protocol fills it.
  std::vector<int> boxes(const MeasureForm& f) const {
    std::vector<int> all;
    for (int i = 0; i < 16; ++i)
      if (f.Text1[static_cast<std::size_t>(i)] != nullptr) all.push_back(i);
    if (!f.variant().threePhase || f.protocol() == 2) all.push_back(16);
    return all;
  }
};

TEST_P(MeasureBadAnswer, BlanksItsGroupsAtTheTimeOutUntilAGoodAnswer) {
  const BadAnswer& c = GetParam();
  MeasureForm& f = open(c.model, 1, c.option);
  f.Command1->click();
  for (int i = 0; i < 3; ++i) at(nextTick(300));
  while (f.cStep != c.step) at(nextTick(300));
  for (int b : boxes(f)) ASSERT_NE(shown(f, b), "") << "box " << b << " before the fault";

  module->faultSettings().corruptIndex = c.corruptIndex;
  module->setFault(c.fault, 1);
  const std::int64_t sent = nextTick();
  at(sent + 499);
  EXPECT_EQ(state().cWait, 1) << "the bad answer did not end the wait";
  for (int b : boxes(f)) EXPECT_NE(shown(f, b), "") << "box " << b << " before the time-out";
  at(sent + 500);
  EXPECT_EQ(state().cWait, 0);
  for (int b : boxes(f)) EXPECT_EQ(shown(f, b).isEmpty(), c.blanked.count(b) == 1) << "box " << b;
  EXPECT_EQ(f.Text3->Text(), "250") << "the range boxes keep their values";

  // One cycle on, the same request is answered well.
  const int cycle = !f.variant().threePhase ? 2 : f.protocol() == 2 ? 1 : 3;
  for (int i = 0; i < cycle; ++i) at(nextTick(300));
  for (int b : boxes(f)) EXPECT_NE(shown(f, b), "") << "box " << b << " after a good answer";
}

const std::set<int> kSingleMeasure{0, 3, 12, 13, 14, 15, 16};
const std::set<int> kEnergy{9, 10, 11};
const std::set<int> kThreeMeasure{0, 1, 2, 3, 4, 5, 12, 13, 14, 15};
const std::set<int> kPhasePower{6, 7, 8};

std::set<int> Joined(std::initializer_list<std::set<int>> groups) {
  std::set<int> all;
  for (const auto& g : groups) all.insert(g.begin(), g.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    ChecksOfEachProtocol, MeasureBadAnswer,
    ::testing::Values(
        BadAnswer{"SingleMeasureBadCrc", Model::T6512K, 3, 1, Fault::CorruptByte, 2,
                  kSingleMeasure},
        BadAnswer{"SingleEnergyException", Model::T6512K, 3, 2, Fault::ExceptionAnswer, 2, kEnergy},
        BadAnswer{"ModbusScaleBadCrc", Model::T6534K, 3, 1, Fault::CorruptByte, 2, {}},
        BadAnswer{"ModbusMeasureBadCrc", Model::T6534K, 3, 2, Fault::CorruptByte, 2,
                  Joined({kThreeMeasure, kPhasePower})},
        BadAnswer{"ModbusEnergySplit", Model::T6534K, 3, 3, Fault::SplitAnswer, 2, kEnergy},
        BadAnswer{"HexBadSum", Model::T6534K, 2, 1, Fault::CorruptByte, 2,
                  Joined({kThreeMeasure, kPhasePower, kEnergy, {16}})},
        BadAnswer{"HexBadEnd", Model::T6534K, 2, 1, Fault::CorruptByte, 44,
                  Joined({kThreeMeasure, kPhasePower, kEnergy, {16}})},
        BadAnswer{"AsciiMeasureBadShape", Model::T6534K, 1, 1, Fault::CorruptByte, 3,
                  kThreeMeasure},
        BadAnswer{"AsciiPhasePowerBadShape", Model::T6534K, 1, 2, Fault::CorruptByte, 3,
                  kPhasePower},
        BadAnswer{"AsciiEnergyBadSum", Model::T6534K, 1, 3, Fault::CorruptByte, 2, kEnergy}),
    [](const ::testing::TestParamInfo<BadAnswer>& info) { return info.param.name; });

}  // namespace
}  // namespace km52t
