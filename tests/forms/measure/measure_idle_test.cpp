// The measurement and parameter windows' timers sleep while they can do
// nothing, and a session through them looks, millisecond by millisecond,
// exactly as with timers that tick all along.

#include <sstream>

#include "measure_fixture.h"

namespace km52t {
namespace {

// Runs one fixed session twice, once with the windows' timers free to sleep and once with sleeping
// switched off, and compares the two sample by sample. Session is a MeasureTest with an empty
// TestBody, so two independent programs can be built and driven in one test. play scripts the
// clicks, faults and stray bytes. runTo passes sample to traceTo, which fills trace with lines of
// window state. Identical traces and write times show that sleeping changes nothing observable.
class Session : public MeasureTest {
 public:
  explicit Session(bool sleeps) {
    if (sleeps) return;
    // Clearing each timer's idle condition keeps it ticking through the whole session.
    for (Timer* t : timers()) t->setIdleWhile(nullptr);
  }
  void TestBody() override {}

  std::vector<Timer*> timers() {
    std::vector<Timer*> out;
    // The list holds Timer1 and Timer2 of both detection windows, Timer1 to Timer3 of both
    // measurement windows, and Timer1 and Timer2 of both parameter windows.
    for (DetectionForm* f : {&form2(), &form3()}) out.insert(out.end(), {&f->Timer1, &f->Timer2});
    for (MeasureForm* f :
         {static_cast<MeasureForm*>(&form4()), static_cast<MeasureForm*>(&form5())})
      out.insert(out.end(), {&f->Timer1, &f->Timer2, &f->Timer3});
    for (ParamsForm* f :
         {static_cast<ParamsForm*>(&program->form7()), static_cast<ParamsForm*>(&program->form8())})
      out.insert(out.end(), {&f->Timer1, &f->Timer2});
    return out;
  }

  // Acquisition with a silent spell, stray frames and a stop under a
  // pending time-out; then parameter and energy reads and back.
  void play() {
    // The T6534K module is at address 5 and uses the MODBUS protocol.
    MeasureForm& m = open(Model::T6534K, 5, 3);
    runTo(nextTick(300));
    m.Command1->click();
    runTo(clock.nowUs() / 1000 + 4200);
    // The module gives no answer, with a fault count of 2, which produces the silent spell.
    module->setFault(sim::Fault::NoAnswer, 2);
    runTo(clock.nowUs() / 1000 + 3000);
    line->farEndSend({0x05, 0x03, 0x02, 0x65}, 9600);  // too short to decode
    runTo(clock.nowUs() / 1000 + 1150);
    m.Command1->click();  // stopped with a request pending
    runTo(clock.nowUs() / 1000 + 2000);
    // Menu6 leads to form8, where Command4 and Command1 make the two reads before Menu4 returns.
    m.Menu6->trigger();
    ParamsForm& p = program->form8();
    runTo(clock.nowUs() / 1000 + 300);
    p.Command4->click();
    runTo(clock.nowUs() / 1000 + 1500);
    p.Command1->click();
    runTo(clock.nowUs() / 1000 + 1500);
    p.Menu4->trigger();  // back to the measurement window
    runTo(clock.nowUs() / 1000 + 500);
    m.Command1->click();
    runTo(clock.nowUs() / 1000 + 3500);
    m.Command1->click();
    runTo(clock.nowUs() / 1000 + 3000);
  }

  std::vector<std::string> trace;
  QString voltageA() { return Box(form5(), 0); }
  std::string writes() const { return writeTimes(); }

 private:
  void runTo(std::int64_t ms) {
    traceTo(ms, trace, [this] { return sample(); });
  }

  // Each line records the clock in microseconds and the shared counters. For each measurement
  // window it adds cStep, whether Timer3 is enabled, Text2's length and every reading box. For
  // each parameter window it adds cState, whether Command4 is enabled, Text2's length and every
  // box.
  std::string sample() {
    const ProgramState& s = state();
    std::ostringstream out;
    // int{} makes the narrow counters print as digits rather than as characters.
    out << clock.nowUs() << ' ' << int{s.cWindow} << int{s.cRxReady} << int{s.cWait} << ' '
        << int{s.cModCount};
    for (MeasureForm* f :
         {static_cast<MeasureForm*>(&form4()), static_cast<MeasureForm*>(&form5())}) {
      out << " | " << int{f->cStep} << f->Timer3.Enabled() << ' ' << f->Text2->length();
      for (const TextBox* b : f->Text1)
        if (b) out << ',' << b->Text().toStdString();
    }
    for (ParamsForm* f : {static_cast<ParamsForm*>(&program->form7()),
                          static_cast<ParamsForm*>(&program->form8())}) {
      out << " | " << int{f->cState} << f->Command4->isEnabled() << ' ' << f->Text2->length();
      for (const TextBox* b : f->Text1)
        if (b) out << ',' << b->Text().toStdString();
    }
    return out.str();
  }
};

TEST(MeasureIdle, ASessionLooksTheSameMillisecondByMillisecondWhenTimersSleep) {
  // Both sessions are built before either plays, so each runs its own program.
  Session sleeping(true), ticking(false);
  sleeping.play();
  ticking.play();
  // Equal sizes are asserted first so that the indexed comparison stays in range.
  ASSERT_EQ(sleeping.trace.size(), ticking.trace.size());
  for (std::size_t i = 0; i < sleeping.trace.size(); ++i)
    ASSERT_EQ(sleeping.trace[i], ticking.trace[i]) << "at sample " << i;
  // The write times of the two sessions must also match.
  EXPECT_EQ(sleeping.writes(), ticking.writes());
  // The session did show readings.
  EXPECT_FALSE(sleeping.voltageA().isEmpty());
}

TEST_F(MeasureTest, WithNothingUnderWayEveryTimerSleeps) {
  MeasureForm& m = open(Model::T6534K, 5, 3);
  startAndRun(m, 300);
  EXPECT_FALSE(m.Timer1.Sleeping());
  m.Command1->click();
  // After a stop and its time-out, every detection and measurement timer sleeps. Timer3 is instead
  // expected to be disabled.
  at(nextTick(600));  // the stop's pending time-out has run out
  for (DetectionForm* f : {&form2(), &form3()}) {
    EXPECT_TRUE(f->Timer1.Sleeping()) << f->objectName().toStdString();
    EXPECT_TRUE(f->Timer2.Sleeping()) << f->objectName().toStdString();
  }
  for (MeasureForm* f :
       {static_cast<MeasureForm*>(&form4()), static_cast<MeasureForm*>(&form5())}) {
    EXPECT_TRUE(f->Timer1.Sleeping()) << f->objectName().toStdString();
    EXPECT_TRUE(f->Timer2.Sleeping()) << f->objectName().toStdString();
    EXPECT_FALSE(f->Timer3.Enabled()) << f->objectName().toStdString();
  }
  for (ParamsForm* f :
       {static_cast<ParamsForm*>(&program->form7()), static_cast<ParamsForm*>(&program->form8())})
    EXPECT_TRUE(f->Timer1.Sleeping()) << f->objectName().toStdString();
}

}  // namespace
}  // namespace km52t
