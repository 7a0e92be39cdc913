// Acquisition from km52t-sim over a pseudo-terminal: the single-phase module
// and the three-phase module in each protocol, every request answered and
// the simulator's readings shown.

#include <gtest/gtest.h>

#include "measure_e2e_fixture.h"

namespace km52t {
namespace {

// Eight requests: four cycles of the single-phase module, more than two of
// the three-phase one, eight of the hexadecimal ReadAll; under ten seconds.
constexpr int kRequests = 8;
constexpr int kDeadlineMs = 9300;

struct Case {
  const char* name;
  Model model;
  int option;
  std::vector<std::pair<int, const char*>> shown;  // box (16: Text7), text
};

class AcquisitionE2E : public MeasureE2E, public ::testing::WithParamInterface<Case> {};

TEST_P(AcquisitionE2E, ShowsTheSimulatorsReadings) {
  const Case& c = GetParam();
  const bool three = c.model == Model::T6534K;
  ASSERT_TRUE(startWithModule(three ? "T6534K" : "T6512K", 7, 9600));
  MeasureForm& f = enter(c.model, 7, c.option);
  ASSERT_TRUE(acquire(f, kRequests, kDeadlineMs)) << f.Text2->Text().toStdString();
  const QString log = f.Text2->Text();
  EXPECT_EQ(log.count("TX: "), kRequests) << log.toStdString();
  EXPECT_EQ(log.count("RX: "), kRequests) << log.toStdString();
  for (const auto& [i, text] : c.shown)
    EXPECT_EQ(i == 16 ? f.Text7->Text() : box(f, i), text) << "box " << i;
  // The simulator counts energy as time passes; forward only, since every
  // power is positive.
  EXPECT_FALSE(box(f, 9).isEmpty());
  EXPECT_EQ(box(f, 10), "0.0");
  EXPECT_EQ(box(f, 11), box(f, 9));
  EXPECT_EQ(f.cStep, 0);
  EXPECT_EQ(f.Command1->text(), "开始采集");
}

const std::vector<std::pair<int, const char*>> kThreeShown = {
    {0, "220.0"},  {1, "221.0"},  {2, "219.5"}, {3, "1.5"},   {4, "1.6"},
    {5, "1.4"},    {6, "300.0"},  {7, "320.0"}, {8, "280.0"}, {12, "900.0"},
    {13, "150.0"}, {14, "990.9"}, {15, "0.95"}};

std::vector<std::pair<int, const char*>> WithFrequency(const char* hz) {
  auto shown = kThreeShown;
  shown.emplace_back(16, hz);
  return shown;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, AcquisitionE2E,
    ::testing::Values(Case{"T6512K",
                           Model::T6512K,
                           3,
                           {{0, "220.0"},
                            {3, "2.5"},
                            {12, "495.0"},
                            {13, "239.75"},
                            {14, "550.0"},
                            {15, "0.9"},
                            {16, "50.0"}}},
                      Case{"T6534K_Ascii", Model::T6534K, 1, WithFrequency("")},
                      Case{"T6534K_Hex", Model::T6534K, 2, WithFrequency("50.0")},
                      Case{"T6534K_Modbus", Model::T6534K, 3, WithFrequency("")}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace km52t
