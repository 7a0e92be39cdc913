// The watch while Qt reports from other threads, as it may while the
// application object is made: every message reaches the handler that was
// in force before, once and in order, however the watches come and go.

#include <gmock/gmock.h>

#include <QStringList>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "app/platform_start.h"

namespace km52t {
namespace {

constexpr int kThreads = 4;
constexpr int kMessages = 20000;

// What reached the handler in force before the watches: the next message
// expected from each thread, and how many came out of turn.
struct Delivered {
  std::array<std::atomic<int>, kThreads> next{};
  std::atomic<int> outOfTurn{0};
};

// Qt's message handler takes no context of its own.
Delivered* delivered = nullptr;

void Deliver(QtMsgType, const QMessageLogContext&, const QString& text) {
  const QStringList words = text.split(u' ');
  if (words.size() != 3 || words[0] != QLatin1StringView("hammer")) return;
  std::atomic<int>& next = delivered->next[words[1].toInt()];
  if (words[2].toInt() != next.load()) ++delivered->outOfTurn;
  next.store(words[2].toInt() + 1);
}

TEST(PlatformStartWatch, EveryMessageFromOtherThreadsIsPassedOnOnceInTurnWhileWatchesComeAndGo) {
  const struct {
    const char* what;
    QtMessageSettings settings;
  } cases[] = {{"held back", {}}, {"passed on as they come", {.debugPlugins = "1"}}};
  for (const auto& c : cases) {
    Delivered d;
    delivered = &d;
    const QtMessageHandler before = qInstallMessageHandler(&Deliver);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t, &running] {
        for (int n = 0; n < kMessages; ++n) qWarning("hammer %d %d", t, n);
        --running;
      });
    int watches = 0;
    while (running.load() > 0) {
      PlatformStartWatch watch({}, c.settings);
      ++watches;
    }
    for (std::thread& t : threads) t.join();
    qInstallMessageHandler(before);
    delivered = nullptr;

    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(d.next[t].load(), kMessages) << c.what;
    EXPECT_EQ(d.outOfTurn.load(), 0) << c.what;
    EXPECT_GT(watches, 1) << c.what;
  }
}

}  // namespace
}  // namespace km52t
