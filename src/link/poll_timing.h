#pragma once
// How long a measurement window waits for the answer to a poll request, and
// how often it polls, from the line's rate and frame-end gap.
//
// A request and its answer take 10 bits a byte on the line; the answer is
// taken one frame-end gap after its last byte, and 250 ms more cover one tick
// of the answer timer and the module's own start. The next request waits
// 150 ms past the longest time-out of the cycle:
//   line     = (request + answer bytes) x 10000 / baud ms, rounded up
//   time-out = max(500, line + gap + 250)
//   pace     = max(1000, longest time-out of the cycle + 150)
// e.g. "#01A" (5 characters) and its 65-character answer at 1200 baud, gap
// 400: 700000 / 1200 = 583.3 -> 584; 584 + 400 + 250 = 1234; pace 1384.
// At 4800 baud and up, with the gaps of the rates themselves, every request
// stays at 500 and every cycle at 1000 (the longest: 146 + 100 + 250 = 496).
// A rate of 0 or less counts no line time.

namespace km52t {

int AnswerTimeOutMs(int requestBytes, int answerBytes, int baud, int gapMs);
int PollPaceMs(int longestTimeOutMs);

}  // namespace km52t
