// Appending one line to a message log should cost about the same on a log of
// 200,000 characters as on a short one. Each step includes showing the line
// (the next turn of the event loop), except where the name says it waits.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include "toolkit/rich_text_box.h"

namespace km52t {
namespace {

const QString kLine = QStringLiteral("RX: 01 03 02 65 12 13 19      12:00:01\r\n");

// Restores the starting log every so many appends, so that the log stays near
// the size under test.
constexpr int kAppendsPerRefill = 100;

QString logOf(qsizetype chars) {
  QString text;
  while (text.size() + kLine.size() <= chars) text += kLine;
  return text;
}

void show(RichTextBox& log) {
  QCoreApplication::sendPostedEvents(&log, QEvent::MetaCall);
}

template <typename Step>
void runOnLog(benchmark::State& state, Step step, bool showEachStep = true) {
  RichTextBox log("Text2");
  log.resize(500, 200);
  log.show();
  const QString start = logOf(state.range(0));
  log.setText(start);
  int sinceRefill = 0;
  for (auto _ : state) {
    step(log);
    if (showEachStep) show(log);
    if (++sinceRefill == kAppendsPerRefill) {
      state.PauseTiming();
      // Everything else the loop would have done by now (repaints), so that
      // events left over do not pile up and slow the steps that follow.
      QCoreApplication::processEvents();
      log.setText(start);
      sinceRefill = 0;
      state.ResumeTiming();
    }
  }
  state.counters["log_chars"] = static_cast<double>(start.size());
}

// What a window does for every frame: the line, then the caret to the end.
void BM_AppendLineAndCaretToEnd(benchmark::State& state) {
  runOnLog(state, [](RichTextBox& log) {
    log.append(kLine);
    log.setSelStart(log.length());
  });
}
BENCHMARK(BM_AppendLineAndCaretToEnd)->Arg(400)->Arg(200000);

// The frame end's own share: the line waits to be shown with the others.
void BM_AppendLineAndCaretToEndShownLater(benchmark::State& state) {
  runOnLog(
      state,
      [](RichTextBox& log) {
        log.append(kLine);
        log.setSelStart(log.length());
      },
      false);
}
BENCHMARK(BM_AppendLineAndCaretToEndShownLater)->Arg(400)->Arg(200000);

void BM_AppendLine(benchmark::State& state) {
  runOnLog(state, [](RichTextBox& log) { log.append(kLine); });
}
BENCHMARK(BM_AppendLine)->Arg(400)->Arg(200000);

// For comparison: writing the whole text again for every line.
void BM_RewriteWholeText(benchmark::State& state) {
  runOnLog(state, [](RichTextBox& log) { log.setText(log.Text() + kLine); });
}
BENCHMARK(BM_RewriteWholeText)->Arg(400)->Arg(200000);

}  // namespace
}  // namespace km52t

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
