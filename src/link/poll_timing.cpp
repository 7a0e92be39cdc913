/*
 * Turns request and answer lengths, the line rate and the frame-end gap into an answer time-out.
 * It turns the longest time-out into a poll pace. Each result has a floor.
 */
#include "link/poll_timing.h"

#include <algorithm>
#include <cstdint>

namespace km52t {

namespace {

constexpr int kMinTimeOutMs = 500;
constexpr int kTimeOutMarginMs = 250;
constexpr int kMinPaceMs = 1000;
constexpr int kPaceMarginMs = 150;

}  // namespace

int AnswerTimeOutMs(int requestBytes, int answerBytes, int baud, int gapMs) {
  std::int64_t lineMs = 0;
  if (baud > 0) {
    const std::int64_t bits = (std::int64_t{requestBytes} + answerBytes) * 10;
    // Integer ceiling division. 64 bits keep bits * 1000 from overflowing for large byte counts.
    lineMs = (bits * 1000 + baud - 1) / baud;
  }
  return static_cast<int>(std::max<std::int64_t>(kMinTimeOutMs, lineMs + gapMs + kTimeOutMarginMs));
}

int PollPaceMs(int longestTimeOutMs) {
  return std::max(kMinPaceMs, longestTimeOutMs + kPaceMarginMs);
}

}  // namespace km52t
