// Hours of acquisition against a simulated module that now and then fails
// to answer, answers late, in two parts, with a corrupted byte, behind a
// noise burst or with a MODBUS exception. Every half second the window's
// boxes are compared with what they must show: the values of the last answer
// the module sent whole, or nothing where the time-out empties them.
//
// KM52T_SOAK_HOURS sets the simulated time per protocol (2 h, 1 h under the
// sanitizers; scripts/bench runs 72 h); the table goes to standard output.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>

#include "forms/measure/measure_fixture.h"
#include "measure/box_rules.h"
#include "measure/measure_answers.h"
#include "measure/poll_plan.h"
#include "params/param_answers.h"
#include "params/params_form.h"
#include "support/resident_memory.h"

namespace km52t {
namespace {

using Fault = sim::Fault;
using measure::Request;

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the sanitizer's quarantine: the resident size grows
// by design and says nothing of the program's.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

double SoakHours() {
  if (const char* h = std::getenv("KM52T_SOAK_HOURS")) return std::atof(h);
  return kSanitized ? 1.0 : 2.0;
}

constexpr Fault kFaults[] = {Fault::NoAnswer,    Fault::LateAnswer, Fault::SplitAnswer,
                             Fault::CorruptByte, Fault::NoiseBurst, Fault::ExceptionAnswer};
constexpr std::size_t kFaultKinds = std::size(kFaults);

// Text1(0..15), Text7, then the range and ratio boxes Text3..Text6.
constexpr int kBoxes = 21;

enum class Guard { Crc, Sum, Shape };

Guard GuardOf(Request r) {
  switch (r) {
    case Request::ReadAll:
    case Request::AsciiEnergy:
      return Guard::Sum;
    case Request::AsciiMeasure:
    case Request::AsciiPhasePower:
      return Guard::Shape;
    default:
      return Guard::Crc;
  }
}

struct SoakCase {
  const char* name;
  Model model;
  int option;
};

struct Tally {
  long requests = 0;
  std::array<long, kFaultKinds> faults{};
  long compared = 0;   // box comparisons
  long blanks = 0;     // time-outs that emptied their groups
  long sumMissed = 0;  // faulted answers that passed an 8-bit sum
  long shapeMissed = 0;
  long shapeFaulted = 0;  // faulted answers to the unchecked requests
  long paramReads = 0, energyReads = 0;
  qsizetype maxLog = 0;
  long rssWarmKb = 0, rssEndKb = 0;
  double wallS = 0;
};

// Each box's text from an answer; nothing for the boxes it does not fill.
using Clean = std::array<std::optional<QString>, kBoxes>;

class MeasureSoak : public MeasureTest, public ::testing::WithParamInterface<SoakCase> {
 protected:
  std::array<QString, kBoxes> shownNow() const {
    std::array<QString, kBoxes> s;
    for (int i = 0; i < 16; ++i)
      if (f_->Text1[static_cast<std::size_t>(i)] != nullptr) s[i] = Box(*f_, i);
    s[16] = f_->Text7->Text();
    s[17] = f_->Text3->Text();
    s[18] = f_->Text4->Text();
    s[19] = f_->Text5->Text();
    s[20] = f_->Text6->Text();
    return s;
  }

  // What the window must show from the answer the module sends when nothing
  // goes wrong: a copy of the module, no fault, hears the request again.
  Clean cleanAnswer(Request r, const Bytes& request) {
    sim::Module twin = *module;
    twin.setFault(Fault::None);
    std::optional<sim::Reply> reply;
    const std::int64_t later = clock.nowUs() + 10'000'000;
    for (std::size_t i = 0; i < request.size(); ++i)
      if (auto got =
              twin.hear(request[i], twin.baud(), later + static_cast<std::int64_t>(i) * 1000))
        reply = got;
    Clean e;
    if (!reply) {
      ADD_FAILURE() << "the module does not answer its own request";
      return e;
    }
    const Bytes a = reply->joined();
    RxBuffer b{};
    std::copy(a.begin(), a.end(), b.begin());
    auto value = [](const TextBox* box) { return measure::BoxValue(box->Text().toStdString()); };
    const measure::Scale scale{value(f_->Text3), value(f_->Text4), value(f_->Text5),
                               value(f_->Text6)};
    const auto d = measure::DecodeAnswer(r, b, static_cast<std::int32_t>(a.size()), scale);
    if (!d) {
      ADD_FAILURE() << "a whole answer is not decoded";
      return e;
    }
    auto text = [](double v) { return QString::fromStdString(FormatReading(v)); };
    for (const measure::Reading& x : d->readings)
      e[x.box] = x.box == measure::kFreqBox && f_->variant().twoDecimalFrequency
                     ? QString::fromStdString(FormatFrequency(x.value))
                     : text(x.value);
    if (d->energy) {
      e[9] = text(d->energy->fwd);
      e[10] = text(d->energy->rev);
      e[11] = text(d->energy->total);
    }
    if (d->scale) {
      e[17] = QString::fromStdString(d->scale->vRange);
      e[18] = QString::fromStdString(d->scale->iRange);
      e[19] = QString::fromStdString(d->scale->vRatio);
      e[20] = QString::fromStdString(d->scale->iRatio);
    }
    return e;
  }

  std::vector<int> boxesOf(std::uint8_t groups) const {
    std::vector<int> out;
    for (const MeasureForm::Cell& c : f_->variant().grid)
      if (c.group & groups) out.push_back(c.box);
    if (groups & measure::kGroupA) out.push_back(16);
    return out;
  }

  void newLiveValues() {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    sim::LiveValues& l = module->live();
    auto signedUnit = [&] { return 2 * u(rng_) - 1; };
    l.single = {250 * u(rng_),  5 * u(rng_),  1250 * signedUnit(), 1250 * signedUnit(),
                1250 * u(rng_), signedUnit(), 45 + 20 * u(rng_)};
    for (int p = 0; p < 3; ++p) {
      l.three.volts[p] = 250 * u(rng_);
      l.three.amps[p] = 5 * u(rng_);
      l.three.watts[p] = 1250 * signedUnit();
    }
    l.three.totalWatts = 3750 * signedUnit();
    l.three.totalVars = 3750 * signedUnit();
    l.three.powerFactor = signedUnit();
    l.three.hertz = 45 + 20 * u(rng_);
  }

  // The fault of answer n: within each block of kBlock answers, each fault
  // falls on one answer drawn at random, with its details drawn anew.
  std::optional<std::size_t> drawFault(long n, bool modbus) {
    const std::size_t kinds = modbus ? kFaultKinds : kFaultKinds - 1;
    if (n % kBlock == 0) {
      std::array<int, kBlock> order;
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), rng_);
      std::copy_n(order.begin(), kFaultKinds, slots_.begin());
    }
    const auto k = static_cast<std::size_t>(
        std::find(slots_.begin(), slots_.begin() + static_cast<long>(kinds), n % kBlock) -
        slots_.begin());
    if (k >= kinds) return std::nullopt;
    sim::FaultSettings& fs = module->faultSettings();
    auto between = [this](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(rng_);
    };
    fs.corruptIndex = static_cast<std::size_t>(between(0, 90));
    fs.corruptMask = static_cast<std::uint8_t>(between(1, 255));
    // After the 500 ms time-out, and decoded before the next request.
    fs.lateUs = 1000 * between(520, 700);
    fs.splitAt = static_cast<std::size_t>(between(1, 40));
    fs.noiseLength = static_cast<std::size_t>(between(1, 16));
    module->setFault(kFaults[k], 1);
    return k;
  }

  void soak(double hours, Tally& t) {
    const SoakCase& c = GetParam();
    const auto wallStart = std::chrono::steady_clock::now();
    f_ = &open(c.model, 1, c.option);
    const bool modbus = c.option == 3;
    const measure::Cycle* cycle = measure::CycleFor(f_->variant().threePhase, f_->protocol());
    std::array<QString, kBoxes> expected = shownNow();
    f_->Command1->click();
    qsizetype lastLog = 0;
    const auto seconds = static_cast<long>(hours * 3600);
    for (long s = 0; s < seconds; ++s) {
      // Just before the tick: fresh values and maybe a fault for this answer.
      at(nextTick(-50));
      newLiveValues();
      const std::optional<std::size_t> fault = drawFault(t.requests, modbus);
      const std::int64_t tick = nextTick();
      at(tick + 10);
      const std::vector<Bytes> sent = takeWrites();
      ASSERT_EQ(sent.size(), 1u) << "one request a second, at " << s << " s";
      ++t.requests;
      const measure::PollStep* step = measure::AnsweredStep(*cycle, f_->cStep);
      ASSERT_NE(step, nullptr);
      const Fault kind = fault ? kFaults[*fault] : Fault::None;
      if (fault) ++t.faults[*fault];
      const bool silent = kind == Fault::NoAnswer || kind == Fault::LateAnswer;
      const bool rejected = kind == Fault::SplitAnswer || kind == Fault::CorruptByte ||
                            kind == Fault::NoiseBurst || kind == Fault::ExceptionAnswer;
      if (rejected && GuardOf(step->request) == Guard::Shape) ++t.shapeFaulted;

      // Past the time-out: an answer that did not come, or came and failed
      // its check, has emptied its boxes.
      at(tick + 510);
      const auto clean = cleanAnswer(step->request, sent[0]);
      auto takeClean = [&] {
        for (int b = 0; b < kBoxes; ++b)
          if (clean[b]) expected[b] = *clean[b];
      };
      if (silent || rejected) {
        for (int b : boxesOf(step->blanks)) expected[b] = QString();
        if (step->blanks != 0) ++t.blanks;
      } else {
        takeClean();
      }
      compare(expected, clean, t, s, "after the time-out", kind, step->request);

      // Before the next tick: a late answer shows its values too.
      at(tick + 950);
      if (kind == Fault::LateAnswer) takeClean();
      compare(expected, clean, t, s, "before the next request", kind, step->request);
      if (::testing::Test::HasFailure()) return;
      if (s % kExcursionS == kExcursionS - 1) {
        excursion(t, s, modbus);
        if (::testing::Test::HasFailure()) return;
        expected = shownNow();
      }

      // Warm once the log has been emptied the first time: it has held its most.
      const qsizetype log = f_->Text2->length();
      if (t.rssWarmKb == 0 && (log < lastLog || s == seconds / 2))
        t.rssWarmKb = test::ReadResident().all;
      lastLog = log;
      t.maxLog = std::max(t.maxLog, log);
      // The manual clock runs no event loop: deliver what the widgets posted
      // (the log's scroll bar posts its range changes), as the program's loop does.
      if (s % 60 == 0) QCoreApplication::sendPostedEvents();
      if (std::getenv("KM52T_SOAK_DEBUG") && s % 3600 == 0) {
        const struct mallinfo2 mi = mallinfo2();
        std::printf("%ld h: heap in use %zu kB, mmap %zu kB, RSS %ld kB\n", s / 3600,
                    mi.uordblks / 1024, mi.hblkhd / 1024, test::ReadResident().all);
      }
    }
    t.rssEndKb = test::ReadResident().all;
    t.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }

  // Acquisition stops, the parameter window reads the parameters and the
  // energy, each answer under the same fault schedule, and acquisition goes
  // on. A read shows what the module holds, or leaves the boxes as they were.
  void excursion(Tally& t, long s, bool modbus) {
    f_->Command1->click();
    f_->Menu6->trigger();
    ParamsForm& p = f_->variant().threePhase ? static_cast<ParamsForm&>(program->form8())
                                             : static_cast<ParamsForm&>(program->form7());
    ASSERT_TRUE(p.isVisible());
    auto paramTexts = [&p] {
      std::vector<QString> v{p.Text3->Text(), p.Text4->Text(), p.Text5->Text(), p.Text6->Text(),
                             p.Combo2->Text()};
      for (const TextBox* b : p.Text1)
        if (b != nullptr) v.push_back(b->Text());
      return v;
    };
    auto energyTexts = [&p] {
      return std::vector<QString>{p.Text7->Text(), p.Text8->Text(), p.Text9->Text()};
    };
    // Each read: its fault, the click, past the button lock and a late answer.
    auto read = [&](CommandButton* button) {
      const std::optional<std::size_t> fault = drawFault(t.requests++, modbus);
      if (fault) ++t.faults[*fault];
      button->click();
      EXPECT_EQ(takeWrites().size(), 1u) << "a read at " << s << " s sent nothing";
      clock.advance(1100);
      return fault ? kFaults[*fault] : Fault::None;
    };
    // `sent`: what the module's answer holds, which a fault that spares the
    // fields (a split after them, a byte beyond them) still brings.
    auto check = [&](const std::vector<QString>& now, const std::vector<QString>& must,
                     const std::vector<QString>& sent, Fault kind, const char* what,
                     bool unchecked) {
      if (now == must || (kind != Fault::None && now == sent)) return;
      if (kind != Fault::None && !modbus) {
        if (std::getenv("KM52T_SOAK_DEBUG"))
          for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != must[i])
              std::printf("%ld s %s %zu, %s: \"%s\" not \"%s\"\n", s, what, i, sim::FaultName(kind),
                          now[i].toStdString().c_str(), must[i].toStdString().c_str());
        ++(unchecked ? t.shapeMissed : t.sumMissed);
        return;
      }
      ADD_FAILURE() << what << " at " << s << " s (fault " << sim::FaultName(kind)
                    << ") differs from what the module holds";
    };

    const std::vector<QString> before = paramTexts();
    const Fault paramFault = read(p.Command4);
    ++t.paramReads;
    const bool whole = paramFault == Fault::None || paramFault == Fault::LateAnswer;
    if (whole && paramTruth_.empty()) paramTruth_ = paramTexts();
    // ASCII parameter answers carry no check.
    const bool ascii = f_->protocol() == 1;
    if (ascii && paramFault != Fault::None && paramFault != Fault::NoAnswer &&
        paramFault != Fault::LateAnswer)
      ++t.shapeFaulted;
    check(paramTexts(), paramTruth_.empty() ? before : paramTruth_, paramTruth_, paramFault,
          "a parameter", ascii);

    const std::vector<QString> energyBefore = energyTexts();
    const Fault energyFault = read(p.Command1);
    ++t.energyReads;
    const auto value = [](const TextBox* b) { return measure::BoxValue(b->Text().toStdString()); };
    const double k = value(p.Text3) * value(p.Text4) * value(p.Text5) * value(p.Text6);
    const double fwd = params::EnergyKWh(module->forwardCount(), k);
    const double rev = params::EnergyKWh(module->reverseCount(), k);
    const std::vector<QString> energySent = {QString::fromStdString(FormatReading(fwd)),
                                             QString::fromStdString(FormatReading(rev)),
                                             QString::fromStdString(FormatReading(fwd - rev))};
    const bool energyWhole = energyFault == Fault::None || energyFault == Fault::LateAnswer;
    check(energyTexts(), energyWhole ? energySent : energyBefore, energySent, energyFault,
          "an energy", false);

    t.maxLog = std::max(t.maxLog, p.Text2->length());
    p.Menu4->trigger();
    ASSERT_TRUE(f_->isVisible());
    takeWrites();
    f_->Command1->click();
  }

  // A box that shows neither what it must nor what the module sent is a
  // fault of the window, unless the answer was faulted and only a sum or the
  // fields' shape stood guard: those answers are counted, and the box's new
  // text is what it must show from then on.
  void compare(std::array<QString, kBoxes>& expected, const Clean& clean, Tally& t, long s,
               const char* when, Fault kind, Request r) {
    const std::array<QString, kBoxes> now = shownNow();
    bool wrong = false;
    for (int b = 0; b < kBoxes; ++b) {
      ++t.compared;
      if (now[b] == expected[b]) continue;
      // A fault that spares the fields (a split after them, a byte beyond
      // them) still brings what the module sent.
      if (kind != Fault::None && clean[b] && now[b] == *clean[b]) {
        expected[b] = now[b];
        continue;
      }
      if (kind != Fault::None && GuardOf(r) != Guard::Crc) {
        if (std::getenv("KM52T_SOAK_DEBUG"))
          std::printf("%ld s %s, box %d, %s: \"%s\" not \"%s\"\n", s, when, b, sim::FaultName(kind),
                      now[b].toStdString().c_str(), expected[b].toStdString().c_str());
        wrong = true;
      } else {
        ADD_FAILURE() << "box " << b << " at " << s << " s " << when << " (fault "
                      << sim::FaultName(kind) << "): shows \"" << now[b].toStdString()
                      << "\", must show \"" << expected[b].toStdString() << '"';
      }
      expected[b] = now[b];
    }
    if (wrong) ++(GuardOf(r) == Guard::Sum ? t.sumMissed : t.shapeMissed);
  }

  static constexpr int kBlock = 50;  // 2 % of each fault
  static constexpr long kExcursionS = 300;
  MeasureForm* f_ = nullptr;
  std::mt19937 rng_{12};
  std::array<int, kFaultKinds> slots_{};
  std::vector<QString> paramTruth_;  // the parameters a whole answer showed
};

// One row of the benchmark table, under its heading the first time.
void PrintRow(const SoakCase& c, double hours, const Tally& t) {
  static bool headed = false;
  if (!headed) {
    std::printf("%-19s %6s %8s", "protocol", "hours", "requests");
    for (Fault f : kFaults) std::printf(" %7.7s", sim::FaultName(f));
    std::printf(" %7s %10s %17s %8s %17s %7s %13s\n", "blanks", "sum missed", "unchecked wrong",
                "log max", "RSS kB warm->end", "wall s", "param+energy");
    headed = true;
  }
  std::printf("%-19s %6.1f %8ld", c.name, hours, t.requests);
  for (std::size_t k = 0; k < kFaultKinds; ++k)
    std::printf(" %6.1f%%", t.requests ? 100.0 * t.faults[k] / t.requests : 0.0);
  std::printf(" %7ld %10ld %8ld of %6ld %8lld %8ld->%-8ld %7.1f %6ld+%-6ld\n", t.blanks,
              t.sumMissed, t.shapeMissed, t.shapeFaulted, static_cast<long long>(t.maxLog),
              t.rssWarmKb, t.rssEndKb, t.wallS, t.paramReads, t.energyReads);
  std::fflush(stdout);
}

TEST_P(MeasureSoak, EveryBoxShowsTheLastWholeAnswerOrTheTimeOutsBlank) {
  const double hours = SoakHours();
  Tally t;
  soak(hours, t);
  if (HasFailure()) return;
  PrintRow(GetParam(), hours, t);
  EXPECT_GT(t.blanks, 0);
  // The log is emptied past 200,000 characters; one poll's lines are short.
  EXPECT_LE(t.maxLog, 200000 + 400);
  // Past the warm-up the program holds what it held, give or take what the
  // allocator keeps.
  if (!kSanitized) {
    EXPECT_LE(t.rssEndKb - t.rssWarmKb, 8 * 1024);
  }
}

const SoakCase kCases[] = {
    {"T6512K_MODBUS", Model::T6512K, 3},
    {"T6534K_ASCII", Model::T6534K, 1},
    {"T6534K_hexadecimal", Model::T6534K, 2},
    {"T6534K_MODBUS", Model::T6534K, 3},
};

INSTANTIATE_TEST_SUITE_P(Protocols, MeasureSoak, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace km52t
