// The detection windows' timers sleep while they can do nothing, and a
// technician's session looks, millisecond by millisecond, exactly as with
// timers that tick all along.

#include <sstream>

#include "detection_fixture.h"

namespace km52t {
namespace {

class Session : public DetectionTest {
 public:
  explicit Session(bool sleeps) {
    if (sleeps) return;
    for (DetectionForm* f : {&form2(), &form3()}) {
      f->Timer1.setIdleWhile(nullptr);
      f->Timer2.setIdleWhile(nullptr);
    }
  }
  void TestBody() override {}

  // Search, query and stray frames in every protocol and in both windows.
  void play() {
    connect(Model::T6534K, 5, 9600);
    runTo(700);
    chooseProtocol(3);
    form3().Text2->setText("7");
    form3().Command1->click();
    runTo(9300);
    form3().Command3->click();
    runTo(14000);
    chooseProtocol(2);
    form3().Text2->setText("6");
    form3().Command1->click();
    runTo(21999);
    chooseProtocol(1);
    form3().Command3->click();
    runTo(26000);
    line->farEndSend({0x01, 0x03, 0x02, 0x65, 0x34}, 9600);  // taken by Form3
    runTo(27000);
    program->form3().Menu3_1->trigger();  // to Form2, a frame waits for it
    line->farEndSend({0x01, 0x03, 0x02, 0x65, 0x12, 0x13, 0x19}, 9600);
    runTo(28250);
    form2().Command3->click();
    runTo(36000);
  }

  std::vector<std::string> trace;
  std::string writes() const { return writeTimes(); }

 private:
  void runTo(std::int64_t ms) {
    traceTo(ms, trace, [this] { return sample(); });
  }

  std::string sample() {
    const ProgramState& s = state();
    std::ostringstream out;
    out << clock.nowUs() << ' ' << int{s.cWindow} << int{s.cRxReady} << ' ' << int{s.cQuery} << ','
        << int{s.cQueryCount} << ' ' << int{s.cModCount} << ' ' << s.ComSettings;
    for (DetectionForm* f : {&form2(), &form3()})
      out << " | " << int{f->cRun} << ',' << int{f->cRunCount} << ' ' << f->Command1->isEnabled()
          << f->Menu4->isEnabled() << ' ' << f->Text3->length() << ' '
          << f->Text4->Text().toStdString();
    return out.str();
  }
};

TEST(DetectionIdle, ASessionLooksTheSameMillisecondByMillisecondWhenTimersSleep) {
  Session sleeping(true), ticking(false);
  sleeping.play();
  ticking.play();
  ASSERT_EQ(sleeping.trace.size(), ticking.trace.size());
  for (std::size_t i = 0; i < sleeping.trace.size(); ++i)
    ASSERT_EQ(sleeping.trace[i], ticking.trace[i]) << "at sample " << i;
  EXPECT_EQ(sleeping.writes(), ticking.writes());
  // The session did find the module, by search and by query.
  EXPECT_NE(sleeping.trace.back().find("6534"), std::string::npos) << sleeping.trace.back();
}

TEST_F(DetectionTest, WithThePortOpenAndNothingUnderWayTheDetectionTimersSleep) {
  connect(Model::T6534K, 5, 9600);
  at(5000);
  for (DetectionForm* f : {&form2(), &form3()}) {
    EXPECT_TRUE(f->Timer1.Sleeping()) << f->objectName().toStdString();
    EXPECT_TRUE(f->Timer2.Sleeping()) << f->objectName().toStdString();
  }

  chooseProtocol(3);
  form3().Text2->setText("6");
  form3().Command1->click();
  at(6000);
  EXPECT_FALSE(form3().Timer1.Sleeping());
  at(20000);  // the search found 5 and ended
  ASSERT_EQ(state().cModCount, 1);
  EXPECT_EQ(form3().cRun, 0);
  EXPECT_TRUE(form3().Timer1.Sleeping());
  EXPECT_TRUE(form3().Timer2.Sleeping());
}

}  // namespace
}  // namespace km52t
