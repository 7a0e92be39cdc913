// The single-phase window against a simulated T6512K: the poll cycle, the
// readings it shows, and what a silent, broken, short or late answer does.

#include "measure_fixture.h"

namespace km52t {
namespace {

using Fault = sim::Fault;

// The text shown for a MODBUS register field of the module.
QString Unsigned(const sim::Module& m, std::uint16_t reg, double scale) {
  return Shown(m.reg(reg) / 10000.0, scale);
}
QString Signed(const sim::Module& m, std::uint16_t reg, double scale) {
  const int raw = m.reg(reg);
  return Shown((raw & 0x8000 ? -(65535 - raw) : raw) / 10000.0, scale);
}

struct Ratios {
  const char* vk;
  const char* ik;
};

class SinglePhaseReadings : public MeasureTest, public ::testing::WithParamInterface<Ratios> {};

TEST_P(SinglePhaseReadings, ShowTheModuleFieldsThroughTheTypedRatios) {
  MeasureForm& f = open(Model::T6512K, 1);
  f.Text5->selectAll();
  QTest::keyClicks(f.Text5, GetParam().vk);
  f.Text6->selectAll();
  QTest::keyClicks(f.Text6, GetParam().ik);
  module->live().single = {230.5, 3.25, -600.0, 123.4, 750.0, -0.8, 49.99};
  module->setEnergyCounts(10800000, 21600);
  const double vk = std::atof(GetParam().vk), ik = std::atof(GetParam().ik);
  const double vs = 250 * vk, is = 5 * ik, k = vs * is;

  startAndRun(f, 300);
  EXPECT_EQ(Box(f, 0), Unsigned(*module, 0x48, vs));
  EXPECT_EQ(Box(f, 3), Unsigned(*module, 0x49, is));
  EXPECT_EQ(Box(f, 12), Signed(*module, 0x4A, k));
  EXPECT_EQ(Box(f, 13), Signed(*module, 0x4B, k));
  EXPECT_EQ(Box(f, 14), Signed(*module, 0x4C, k));
  EXPECT_EQ(Box(f, 15), Signed(*module, 0x4D, 1));
  EXPECT_EQ(f.Text7->Text(), "49.99");
  EXPECT_EQ(Box(f, 9), "") << "energy comes with the second request";
  EXPECT_EQ(f.cStep, 2);

  recordFrames();
  at(nextTick(300));
  EXPECT_EQ(f.cStep, 1);
  // The module counts on as time passes: the counts are those it sent.
  ASSERT_EQ(frames.size(), 1u);
  RxBuffer sentFrame{};
  std::copy(frames[0].begin(), frames[0].end(), sentFrame.begin());
  const double fwd = modbus::U32(sentFrame, 3) * k / 10800000;
  const double rev = modbus::U32(sentFrame, 7) * k / 10800000;
  EXPECT_NEAR(modbus::U32(sentFrame, 3), 10800000, 10);
  EXPECT_EQ(Box(f, 9).toStdString(), FormatReading(fwd));
  EXPECT_EQ(Box(f, 10).toStdString(), FormatReading(rev));
  EXPECT_EQ(Box(f, 11).toStdString(), FormatReading(fwd - rev));
  EXPECT_DOUBLE_EQ(f.EnergyTotal1, fwd - rev);
  EXPECT_EQ(state().EnergyFwd, 0.0) << "the single-phase window keeps its own energies";
}

INSTANTIATE_TEST_SUITE_P(Ratios, SinglePhaseReadings,
                         ::testing::Values(Ratios{"1", "1"}, Ratios{"100", "1"}, Ratios{"10", "20"},
                                           Ratios{"1000", "2000"}));

TEST_F(MeasureTest, SinglePhaseRequestsAndTheirLines) {
  MeasureForm& f = open(Model::T6512K, 1);
  startAndRun(f, 300);
  at(nextTick(300));
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], (Bytes{0x01, 0x03, 0x00, 0x48, 0x00, 0x0A, 0x45, 0xDB}));
  EXPECT_EQ(writes[1], modbus::ReadEnergy(Model::T6512K, 1));
  const QStringList lines = f.Text2->Text().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "TX: 01 03 00 48 00 0A 45 DB       10:20:34");
  EXPECT_TRUE(lines[1].startsWith("RX: 01 03 14 ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("TX: 01 03 00 0C 00 08 ")) << lines[2].toStdString();
  EXPECT_EQ(f.Text2->SelStart(), f.Text2->length());
}

TEST_F(MeasureTest, SilenceBlanksEachGroupHalfASecondAfterItsRequest) {
  MeasureForm& f = open(Model::T6512K, 1);
  startAndRun(f, 300);
  at(nextTick(300));  // both groups shown
  ASSERT_NE(Box(f, 0), "");
  ASSERT_NE(Box(f, 9), "");
  module->setFault(Fault::NoAnswer);

  const std::int64_t measureSent = nextTick();
  at(measureSent + 499);
  EXPECT_NE(Box(f, 0), "");
  at(measureSent + 500);
  for (int i : {0, 3, 12, 13, 14, 15}) EXPECT_EQ(Box(f, i), "") << i;
  EXPECT_EQ(f.Text7->Text(), "");
  EXPECT_NE(Box(f, 9), "") << "the energy group waits for its own request";
  at(measureSent + 1500);
  for (int i : {9, 10, 11}) EXPECT_EQ(Box(f, i), "") << i;

  // Answering again fills the groups one by one.
  module->setFault(Fault::None);
  at(nextTick(300));
  EXPECT_NE(Box(f, 0), "");
  EXPECT_EQ(Box(f, 9), "");
  at(nextTick(300));
  EXPECT_NE(Box(f, 9), "");
}

TEST_F(MeasureTest, AShortFrameDoesNotShowTheBytesOfAnEarlierOne) {
  MeasureForm& f = open(Model::T6512K, 1);
  module->setFault(Fault::NoAnswer);
  recordFrames();
  const std::int64_t first = nextTick();
  startAndRun(f, 0);
  // The answer, sent by hand, fills the measurement group.
  Bytes answer{0x01, 0x03, 0x14, 0x22, 0x60, 0x27, 0x10, 0, 0, 0, 0, 0,
               0,    0x27, 0x10, 0x13, 0x88, 0,    0,    0, 0, 0, 0};
  AppendCrc(answer);
  line->farEndSend(answer, 9600, 20000);
  at(first + 400);
  ASSERT_EQ(Box(f, 0), "220.0");
  // ReadEnergy, then the next ReadMeasure, go unanswered; the group is blanked.
  at(first + 2600);
  ASSERT_EQ(f.cStep, 2);
  ASSERT_EQ(Box(f, 0), "");
  // Seven bytes of the same answer: the buffer behind them still holds the
  // rest, whose CRC matches.
  line->farEndSend(Bytes(answer.begin(), answer.begin() + 7), 9600);
  at(first + 2900);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].size(), 7u);
  EXPECT_EQ(state().RxBuf[24], answer[24]);
  EXPECT_EQ(Box(f, 0), "") << "no reading comes from the earlier frame's bytes";
  EXPECT_EQ(state().cRxReady, 0);
}

TEST_F(MeasureTest, LateAnswers) {
  MeasureForm& f = open(Model::T6512K, 1);
  startAndRun(f, 300);
  at(nextTick(300));
  // A ReadMeasure answer after its time-out finds its group blank, then
  // fills it again: the step has not moved on yet.
  module->setFault(Fault::LateAnswer, 1);
  module->faultSettings().lateUs = 700000;
  const std::int64_t sent = nextTick();
  at(sent + 550);
  EXPECT_EQ(Box(f, 0), "");
  at(sent + 900);
  EXPECT_EQ(Box(f, 0), "220.0");

  // A ReadEnergy answer that comes after the next request went out arrives
  // under step 2 and changes nothing: nor does it end that request's wait.
  module->setEnergyCounts(21600, 0);
  module->setFault(Fault::LateAnswer, 1);
  module->faultSettings().lateUs = 1100000;
  const std::int64_t energySent = nextTick();
  at(energySent + 600);
  EXPECT_EQ(Box(f, 9), "");
  module->setFault(Fault::NoAnswer, 1);  // the next ReadMeasure
  at(energySent + 1400);
  EXPECT_EQ(f.cStep, 2);
  EXPECT_EQ(Box(f, 9), "") << "the late energy answer was not taken as a measurement";
  EXPECT_EQ(Box(f, 0), "220.0");
  at(energySent + 1500);
  EXPECT_EQ(Box(f, 0), "") << "the unanswered ReadMeasure is blanked all the same";
}

TEST_F(MeasureTest, TheLogIsEmptiedPastTwoHundredThousandCharacters) {
  MeasureForm& f = open(Model::T6512K, 1);
  f.Command1->click();
  for (const int length : {200000, 200001}) {
    // The log holds `length` characters once the frame's RX line is in it.
    test::AfterFrameEnd(program->form1(), [&f, length] {
      QString text = QString(length % 100, 'x');
      for (int i = 0; i < length / 100; ++i) text += QString(98, 'x') + "\r\n";
      f.Text2->setText(text);
    });
    module->live().single.volts = length == 200000 ? 200.0 : 210.0;
    at(nextTick(300));
    at(nextTick(300));
    EXPECT_EQ(f.Text2->length(), length == 200000 ? 200000 : 0) << length;
    EXPECT_EQ(Box(f, 0), length == 200000 ? "200.0" : "210.0") << "the frame is still decoded";
  }
}

}  // namespace
}  // namespace km52t
