// The three-phase window against a simulated T6534K in each protocol: the
// cycles, the readings, the module's ranges and ratios, the time-out groups.

#include <set>

#include "link/ascii_numbers.h"
#include "measure_fixture.h"

namespace km52t {
namespace {

using Fault = sim::Fault;

// What the window must show for the module's live values, in boxes 0..15
// and Text7 (16), given the scale of the window's boxes.
// The module counts energy on as time passes: the counts are those it sent.
std::array<QString, 17> Expected(const sim::Module& m, double vr, double ir, double vk, double ik,
                                 bool frequency, double fwdCount, double revCount) {
  // Ranges come in as vr and ir and ratios as vk and ik; the module's own voltage, current and
  // power scales are read from it, so the expected text follows whatever ranges a test set on the
  // module.
  const sim::ThreePhase& t = m.live().three;
  const double vs = m.voltScale(), is = m.currScale(), km = m.scaleK();
  // The window's full scales are range times ratio: with 250 V, 5 A and ratios 100 and 20, wv is
  // 25000, wi is 100 and the power scale wk is 2500000.
  const double wv = vr * vk, wi = ir * ik, wk = wv * wi;
  std::array<QString, 17> e;
  // v and a keep each phase's scaled voltage and current because box 14 is built from them rather
  // than from a module field.
  std::array<double, 3> v{}, a{};
  for (int p = 0; p < 3; ++p) {
    v[p] = Sent(t.volts[p], vs) * wv;
    a[p] = Sent(t.amps[p], is) * wi;
    e[p] = QString::fromStdString(FormatReading(v[p]));
    e[3 + p] = QString::fromStdString(FormatReading(a[p]));
    // Phase powers go through Sent at the module's power scale and Shown at the window's, while
    // voltage and current are formatted from values already multiplied out.
    e[6 + p] = Shown(Sent(t.watts[p], km), wk);
  }
  e[12] = Shown(Sent(t.totalWatts, 3 * km), 3 * wk);
  e[13] = Shown(Sent(t.totalVars, 3 * km), 3 * wk);
  // Box 14 is the sum over the phases of scaled voltage times scaled current, so a phase at 0 V
  // adds nothing to it.
  e[14] = QString::fromStdString(FormatReading(v[0] * a[0] + v[1] * a[1] + v[2] * a[2]));
  e[15] = Shown(Sent(t.powerFactor, 1), 1);
  // Energy is count times wk over 10800000, so the forward count of 10800000 the tests set shows
  // as wk itself: 1250 with 250 V, 5 A and ratios of 1.
  const double fwd = fwdCount * wk / 10800000;
  const double rev = revCount * wk / 10800000;
  e[9] = QString::fromStdString(FormatReading(fwd));
  e[10] = QString::fromStdString(FormatReading(rev));
  e[11] = QString::fromStdString(FormatReading(fwd - rev));
  // Text7, index 16, is expected only when the caller asks; the tests pass true for the
  // hexadecimal protocol alone.
  e[16] = frequency ? QString::fromStdString(FormatReading(t.hertz)) : "";
  return e;
}

// The two energy counts of the last energy answer among the frames.
std::pair<double, double> SentCounts(const std::vector<Bytes>& frames) {
  // Walks back from the newest frame so the latest energy answer wins; answers are told apart only
  // by length, and at 20 bytes also by a leading '>', each with its two counts at fixed offsets.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    RxBuffer b{};
    std::copy(it->begin(), it->end(), b.begin());
    if (it->size() == 20 && b[0] == '>') return {Hex8ToDbl(b, 1), Hex8ToDbl(b, 9)};
    if (it->size() == 45) return {modbus::U32(b, 35), modbus::U32(b, 39)};
    if (it->size() == 13) return {modbus::U32(b, 3), modbus::U32(b, 7)};
  }
  // With no energy answer the test fails here, but zeros are returned so the caller's checks still
  // run.
  ADD_FAILURE() << "no energy answer";
  return {0, 0};
}

void ExpectShown(const MeasureForm& f, const std::array<QString, 17>& e) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Box(f, i), e[i]) << "Text1(" << i << ")";
  EXPECT_EQ(f.Text7->Text(), e[16]);
}

struct ThreeCase {
  const char* name;
  int option;
  const char* vk;
  const char* ik;
  int ticks;  // to read everything once
};

class ThreePhaseReadings : public MeasureTest, public ::testing::WithParamInterface<ThreeCase> {};

TEST_P(ThreePhaseReadings, ShowTheModuleFieldsThroughTheRatios) {
  const ThreeCase& c = GetParam();
  MeasureForm& f = open(Model::T6534K, 1, c.option);
  f.Text5->selectAll();
  QTest::keyClicks(f.Text5, c.vk);
  f.Text6->selectAll();
  QTest::keyClicks(f.Text6, c.ik);
  // Phase C carries 0 V, and the second phase power, the total power and the power factor are
  // negative, so both zero and sign pass through the decode.
  module->live().three = {
      {231.0, 228.5, 0.0}, {1.25, 4.5, 0.1}, {280.0, -1000.0, 20.0}, -700.0, 321.5, -0.55, 49.99};
  module->setEnergyCounts(10800000, 21600);
  recordFrames();
  f.Command1->click();
  // One tick per request: ASCII and MODBUS need three for a full set, hexadecimal a single
  // ReadAll.
  for (int i = 0; i < c.ticks; ++i) at(nextTick(300));
  const auto [fwd, rev] = SentCounts(frames);
  // The module counts on between being set and sending, so the count is checked within 10 and the
  // sent value, not the set one, feeds Expected.
  EXPECT_NEAR(fwd, 10800000, 10);
  ExpectShown(f,
              Expected(*module, 250, 5, std::atof(c.vk), std::atof(c.ik), c.option == 2, fwd, rev));
  EXPECT_EQ(Box(f, 9).toStdString(), FormatReading(state().EnergyFwd))
      << "shared with the parameter windows";
  EXPECT_DOUBLE_EQ(state().EnergyTotal, state().EnergyFwd - state().EnergyRev);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ThreePhaseReadings,
                         ::testing::Values(ThreeCase{"Ascii", 1, "1", "1", 3},
                                           ThreeCase{"AsciiRatios", 1, "100", "20", 3},
                                           ThreeCase{"Hex", 2, "1", "1", 1},
                                           ThreeCase{"HexRatios", 2, "10", "2000", 1},
                                           ThreeCase{"Modbus", 3, "1", "1", 3}),
                         [](const ::testing::TestParamInfo<ThreeCase>& info) {
                           return info.param.name;
                         });

TEST_F(MeasureTest, ModbusScaleAnswerWritesTheBoxesThroughTheirRules) {
  // Address 31 in MODBUS; the first log line starts with 1F, its hexadecimal form.
  MeasureForm& f = open(Model::T6534K, 31, 3);
  module->setRanges(400, 25);
  module->setRatios(100, 20);
  module->setEnergyCounts(10800000, 0);
  recordFrames();
  startAndRun(f, 300);
  // After the first answer the boxes hold the module's ranges and ratios; its current range of 25
  // is shown as 2.5.
  EXPECT_EQ(f.Text3->Text(), "400");
  EXPECT_EQ(f.Text4->Text(), "2.5");
  EXPECT_EQ(f.Text5->Text(), "100");
  EXPECT_EQ(f.Text6->Text(), "20");
  at(nextTick(300));
  at(nextTick(300));
  const auto [fwd, rev] = SentCounts(frames);
  ExpectShown(f, Expected(*module, 400, 2.5, 100, 20, false, fwd, rev));
  EXPECT_EQ(Box(f, 0), "220.0");
  const QStringList lines = f.Text2->Text().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 1);
  EXPECT_EQ(lines[0], "TX: 1F 03 00 00 00 07 07 B6      10:20:34");
}

TEST_F(MeasureTest, FlaggedBoxesTakeTheirResetValueWhenTheModuleWritesThem) {
  MeasureForm& f = open(Model::T6534K, 1, 3);
  module->setRanges(400, 25);
  module->setRatios(100, 20);
  // Q in the locked range box and Backspace in Text6 set those boxes' flags; Text6 already reads 1
  // before any answer.
  QTest::keyClick(f.Text3, Qt::Key_Q);  // locked: nothing changes, the flag stays
  f.Text6->selectAll();
  QTest::keyClicks(f.Text6, "3");
  QTest::keyClick(f.Text6, Qt::Key_Backspace);
  ASSERT_EQ(f.Text6->Text(), "1");
  startAndRun(f, 300);
  // Flagged Text3 and Text6 take 250 and 1 instead of the module's 400 and 20, while unflagged
  // Text4 and Text5 take the module's values.
  EXPECT_EQ(f.Text3->Text(), "250");
  EXPECT_EQ(f.Text4->Text(), "2.5");
  EXPECT_EQ(f.Text5->Text(), "100");
  EXPECT_EQ(f.Text6->Text(), "1");
  at(nextTick(300));
  ExpectShown(f, [&] {
    auto e = Expected(*module, 250, 2.5, 100, 1, false, 0, 0);
    // Only the measurement answer has come in since the scale answer, so the energy boxes are
    // still empty.
    for (int i : {9, 10, 11}) e[i] = "";
    return e;
  }());
}

TEST_F(MeasureTest, HexadecimalSendsReadAllEverySecondAndTakesItWhenStopped) {
  MeasureForm& f = open(Model::T6534K, 1, 2);
  startAndRun(f, 300);
  at(nextTick(300));
  at(nextTick(300));
  const std::vector<Bytes> writes = takeWrites();
  ASSERT_EQ(writes.size(), 3u);
  for (const Bytes& w : writes) EXPECT_EQ(w, hexp::ReadAll(1));
  EXPECT_EQ(f.cStep, 1);
  EXPECT_TRUE(f.Text2->Text().startsWith("TX: 4C 57 01 30 0E "));

  // A ReadAll answer after the stop is still shown.
  module->live().three.volts[0] = 200.0;
  // The new voltage goes out with the ReadAll sent at the next tick; the stop comes right after
  // it, before the answer is in.
  at(nextTick(10));
  f.Command1->click();
  at(nextTick(-700));
  // The answer landing after the stop is still decoded, though cStep already reads 0.
  EXPECT_EQ(Box(f, 0), "200.0");
  EXPECT_EQ(f.cStep, 0);

  // One missing ReadAll empties every reading, the frequency included.
  f.Command1->click();
  module->setFault(Fault::NoAnswer);
  // Hexadecimal has one request and so one group: half a second after the first unanswered ReadAll
  // all sixteen boxes and Text7 are empty at once.
  at(nextTick(500));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Box(f, i), "") << i;
  EXPECT_EQ(f.Text7->Text(), "");
}

TEST_F(MeasureTest, HexadecimalShortFrameShowsNothingOfTheEarlierFrame) {
  MeasureForm& f = open(Model::T6534K, 1, 2);
  recordFrames();
  startAndRun(f, 300);
  ASSERT_EQ(frames.size(), 1u);
  const Bytes whole = frames[0];
  module->setFault(Fault::NoAnswer);
  at(nextTick(600));
  ASSERT_EQ(Box(f, 0), "");
  // Ten bytes of the earlier whole answer: the frame is received, as the count of two shows, but
  // neither box 0 nor Text7 is filled.
  line->farEndSend(Bytes(whole.begin(), whole.begin() + 10), 9600);
  at(clock.nowUs() / 1000 + 200);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Box(f, 0), "");
  EXPECT_EQ(f.Text7->Text(), "");
}

struct TimeOutCase {
  const char* name;
  int option;
  std::vector<std::vector<int>> blankAfter;  // boxes emptied after each unanswered request
};

class ThreePhaseTimeOut : public MeasureTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(ThreePhaseTimeOut, EachUnansweredRequestBlanksItsGroups) {
  const TimeOutCase& c = GetParam();
  MeasureForm& f = open(Model::T6534K, 1, c.option);
  f.Command1->click();
  for (int i = 0; i < 3; ++i) at(nextTick(300));
  module->setFault(Fault::NoAnswer);
  std::set<int> blank;
  for (const auto& group : c.blankAfter) {
    // One millisecond before each request's half-second time-out only the groups of earlier
    // requests are blank; at the time-out its own group joins them and stays blank.
    at(nextTick(499));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Box(f, i).isEmpty(), blank.count(i) == 1) << i;
    at(nextTick(-500));
    blank.insert(group.begin(), group.end());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Box(f, i).isEmpty(), blank.count(i) == 1) << i;
    EXPECT_EQ(f.Text7->Text().isEmpty(), true);
  }
  EXPECT_EQ(f.Text3->Text(), "250") << "an unanswered ReadScale leaves the boxes";
}

// In MODBUS the first request of the cycle empties nothing and the measurement request empties
// voltages, currents, totals and phase powers together; ASCII splits these over two requests.
INSTANTIATE_TEST_SUITE_P(
    Protocols, ThreePhaseTimeOut,
    ::testing::Values(
        TimeOutCase{"Ascii", 1, {{0, 1, 2, 3, 4, 5, 12, 13, 14, 15}, {6, 7, 8}, {9, 10, 11}}},
        TimeOutCase{"Modbus", 3, {{}, {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 6, 7, 8}, {9, 10, 11}}}),
    [](const ::testing::TestParamInfo<TimeOutCase>& info) { return info.param.name; });

TEST_F(MeasureTest, AsciiLateMeasureAnswerIsDecodedAsPhasePower) {
  MeasureForm& f = open(Model::T6534K, 26, 1);
  startAndRun(f, 300);
  const std::vector<Bytes> first = takeWrites();
  ASSERT_EQ(first.size(), 1u);
  // Only the first request is checked byte by byte and as the first log line, with its carriage
  // return kept inside the line.
  EXPECT_EQ(first[0], (Bytes{'#', '1', 'A', 'A', '\r'}));
  EXPECT_TRUE(f.Text2->Text().startsWith("TX: #1AA\r      10:20:34\r\n"));
  at(nextTick(300));
  at(nextTick(300));

  // The ReadMeasure answer comes after "P" went out: its first three fields
  // (voltage A, current A, voltage B) are shown as the phase powers.
  module->setFault(Fault::LateAnswer, 1);
  // 1050 ms puts the answer after the next request has gone out on the following second, so it is
  // decoded under step 3.
  module->faultSettings().lateUs = 1050000;
  const std::int64_t sent = nextTick();
  at(sent + 1300);
  EXPECT_EQ(f.cStep, 3);
  const sim::ThreePhase& t = module->live().three;
  // Fields sent at the voltage or current scale, 250 or 5, are shown at the power scale 1250,
  // which is 250 times 5.
  EXPECT_EQ(Box(f, 6), Shown(Sent(t.volts[0], 250), 1250));
  EXPECT_EQ(Box(f, 7), Shown(Sent(t.amps[0], 5), 1250));
  EXPECT_EQ(Box(f, 8), Shown(Sent(t.volts[1], 250), 1250));
}

TEST_F(MeasureTest, NoProtocolChosenSendsNothing) {
  MeasureForm& f = open(Model::T6534K, 1, 3);
  f.Menu1_2->trigger();
  form3().cOption = 0;
  form3().Menu4->setEnabled(true);
  form3().Menu4->trigger();
  f.Command1->click();
  at(nextTick(900));
  at(nextTick(900));
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(f.Text2->Text(), "");
  // Start still moves the step to 1, but nothing is sent or logged and no time-out timer runs.
  EXPECT_EQ(f.cStep, 1);
  EXPECT_FALSE(f.Timer3.Enabled());
}

}  // namespace
}  // namespace km52t
