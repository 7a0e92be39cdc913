// The poll pace and the answer time-out follow the line. At 1200 and 2400
// baud a module that answers every request keeps every reading shown, and a
// silent one is still blanked at the end of the longer time-out; from 4800
// baud up the pace stays one second and the time-out half a second.

#include <set>
#include <string>

#include "link/ascii_frames.h"
#include "measure_fixture.h"

namespace km52t {
namespace {

struct RateCase {
  const char* name;
  Model model;
  int option;          // the three-phase protocol; 3 for the single-phase window
  int baud;            // of the module and the port set-up window
  std::size_t filled;  // boxes the module's answers fill, Text7 included
  Bytes measure;       // the request that brings Text1(0)
  int paceMs;
  int measureTimeOutMs;
};

void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.name;
}

class MeasureAtRate : public MeasureTest {
 protected:
  // Samples every box every 50 ms for `ms`: once a box shows a reading it
  // must never be empty again. Gives the boxes that were filled.
  std::set<TextBox*> runSteady(const MeasureForm& f, std::int64_t ms) {
    std::set<TextBox*> filled;
    const std::int64_t start = clock.nowUs() / 1000;
    for (std::int64_t t = start + 50; t <= start + ms; t += 50) {
      at(t);
      for (const auto& [box, text] : boxTexts(f)) {
        if (!text.isEmpty()) {
          filled.insert(box);
        } else if (filled.count(box) != 0) {
          ADD_FAILURE() << box->objectName().toStdString() << " empty at " << t - start
                        << " ms of acquisition";
          return filled;
        }
      }
    }
    return filled;
  }

  // Every request went `paceMs` after the one before.
  void expectPace(int paceMs) {
    const auto& w = line->written();
    ASSERT_GE(w.size(), 2u);
    for (std::size_t i = 1; i < w.size(); ++i)
      EXPECT_EQ(w[i].atUs - w[i - 1].atUs, paceMs * 1000) << "request " << i;
  }

  // The module falls silent from the next `request` on: Text1(0) is emptied
  // `timeOutMs` after that request went out, not a millisecond earlier, and
  // one cycle later every reading is empty.
  void expectSilenceBlanks(const MeasureForm& f, const Bytes& request, int timeOutMs, int paceMs) {
    line->clearWritten();
    while (line->written().empty() || line->written().back().bytes != request) clock.advance(1);
    // The request is still on its way to the module.
    module->setFault(sim::Fault::NoAnswer);
    const std::int64_t sent = line->written().back().atUs / 1000;
    at(sent + timeOutMs - 1);
    EXPECT_NE(Box(f, 0), "") << "before the time-out";
    EXPECT_EQ(f.Timer3.Interval(), timeOutMs);
    at(sent + timeOutMs);
    EXPECT_EQ(Box(f, 0), "") << "at the time-out";
    at(sent + 4 * paceMs);
    for (const auto& [box, text] : boxTexts(f))
      EXPECT_EQ(text, "") << box->objectName().toStdString();
  }
};

class SlowLine : public MeasureAtRate, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SlowLine, AnsweredReadingsStayShownAndSilenceStillBlanks) {
  const RateCase& c = GetParam();
  MeasureForm& f = open(c.model, 1, c.option, c.baud);
  f.Command1->click();
  EXPECT_EQ(runSteady(f, 60000).size(), c.filled);
  expectPace(c.paceMs);
  expectSilenceBlanks(f, c.measure, c.measureTimeOutMs, c.paceMs);
}

// At 2400 baud the pace stays one second but the time-outs grow.
INSTANTIATE_TEST_SUITE_P(
    SlowRates, SlowLine,
    ::testing::Values(
        RateCase{"Single", Model::T6512K, 3, 1200, 10, modbus::ReadMeasure(Model::T6512K, 1), 1075,
                 925},
        RateCase{"ThreeAscii", Model::T6534K, 1, 1200, 16, ascii::ReadMeasure(1), 1384, 1234},
        RateCase{"ThreeHex", Model::T6534K, 2, 1200, 17, hexp::ReadAll(1), 1234, 1084},
        RateCase{"ThreeModbus", Model::T6534K, 3, 1200, 16, modbus::ReadMeasure(Model::T6534K, 1),
                 1192, 1042},
        RateCase{"Single", Model::T6512K, 3, 2400, 10, modbus::ReadMeasure(Model::T6512K, 1), 1000,
                 588},
        RateCase{"ThreeAscii", Model::T6534K, 1, 2400, 16, ascii::ReadMeasure(1), 1000, 742},
        RateCase{"ThreeHex", Model::T6534K, 2, 2400, 17, hexp::ReadAll(1), 1000, 667},
        RateCase{"ThreeModbus", Model::T6534K, 3, 2400, 16, modbus::ReadMeasure(Model::T6534K, 1),
                 1000, 646}),
    [](const ::testing::TestParamInfo<RateCase>& info) {
      return std::string(info.param.name) + "At" + std::to_string(info.param.baud);
    });

class FastLine : public MeasureAtRate, public ::testing::WithParamInterface<RateCase> {};

// The port window's rates from 4800 up keep the one-second pace on whole
// seconds, as before, and a half-second time-out for every request.
TEST_P(FastLine, PaceStaysOneSecondAndEveryTimeOutHalfASecond) {
  const RateCase& c = GetParam();
  MeasureForm& f = open(c.model, 1, c.option, c.baud);
  f.Command1->click();
  for (int i = 0; i < 6; ++i) {
    at(nextTick(1));
    EXPECT_EQ(f.Timer3.Interval(), 500) << "request " << i;
  }
  EXPECT_EQ(f.Timer1.Interval(), 1000);
  ASSERT_EQ(line->written().size(), 6u);
  EXPECT_EQ(line->written()[0].atUs % 1'000'000, 0);
  expectPace(1000);
  expectSilenceBlanks(f, c.measure, 500, 1000);
}

std::vector<RateCase> FastCases() {
  std::vector<RateCase> out;
  for (const int baud : {4800, 9600, 19200}) {
    out.push_back(
        {"Single", Model::T6512K, 3, baud, 10, modbus::ReadMeasure(Model::T6512K, 1), 1000, 500});
    out.push_back({"ThreeAscii", Model::T6534K, 1, baud, 16, ascii::ReadMeasure(1), 1000, 500});
    out.push_back({"ThreeHex", Model::T6534K, 2, baud, 17, hexp::ReadAll(1), 1000, 500});
    out.push_back({"ThreeModbus", Model::T6534K, 3, baud, 16, modbus::ReadMeasure(Model::T6534K, 1),
                   1000, 500});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(PortWindowRates, FastLine, ::testing::ValuesIn(FastCases()),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return std::string(info.param.name) + "At" +
                                  std::to_string(info.param.baud);
                         });

// The first request goes one pace after the start, not at the next second.
TEST_F(MeasureAtRate, StartAndStopWithinOnePaceSendNothing) {
  MeasureForm& f = open(Model::T6534K, 1, 1, 1200);
  const std::int64_t start = clock.nowUs() / 1000;
  f.Command1->click();
  at(start + 1383);
  f.Command1->click();
  at(start + 5000);
  EXPECT_TRUE(takeWrites().empty());
  // Started again, the first request comes within one pace.
  f.Command1->click();
  at(start + 5000 + 1384);
  EXPECT_EQ(takeWrites().size(), 1u);
}

// A broadcast query that finds the module at 1200 baud leaves the port at
// that rate and the frame-end gap at the 50 ms of the 9600 baud it was opened
// with: the times follow both.
TEST_F(MeasureAtRate, TheRateAQueryFoundAndTheGapTheOpeningSet) {
  connect(Model::T6534K, 1, 1200, "9600B");
  chooseProtocol(1);
  form3().Command3->click();
  clock.advance(8000);
  ASSERT_EQ(program->form1().MSComm1.Settings(), "1200,n,8,1");
  ASSERT_EQ(program->form1().Timer1.Interval(), 50);
  ASSERT_EQ(state().cModCount, 1);
  form3().Menu4->trigger();
  clock.advance(300);
  MeasureForm& f = form5();
  ASSERT_TRUE(f.isVisible());
  takeWrites();
  f.Command1->click();
  EXPECT_EQ(runSteady(f, 30000).size(), 16u);
  // ReadMeasure "A": 70 characters at 1200 baud, 584 ms, + 50 + 250.
  expectPace(1034);
  expectSilenceBlanks(f, ascii::ReadMeasure(1), 884, 1034);
}

}  // namespace
}  // namespace km52t
