// The answer decoders over random buffers and lengths: nothing comes from a
// frame shorter than its decoder reads, every accepted ASCII reading is a
// number of the field's shape, and under the asan preset no read leaves the
// buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "measure/measure_answers.h"

namespace km52t::measure {
namespace {

constexpr Request kAll[] = {Request::Measure1,        Request::Energy1,     Request::Scale3,
                            Request::Measure3,        Request::Energy3,     Request::AsciiMeasure,
                            Request::AsciiPhasePower, Request::AsciiEnergy, Request::ReadAll};

TEST(MeasureFuzz, RandomFramesNeverDecodeFromBeyondTheirLength) {
  std::mt19937 rng(12345);
  auto buf = std::make_unique<RxBuffer>();
  const char asciiChars[] = "+- .0123456789ABCDEF>";
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool ascii = round % 2 == 0;
    for (std::size_t i = 0; i < 80; ++i)
      (*buf)[i] = ascii ? static_cast<std::uint8_t>(asciiChars[rng() % (sizeof asciiChars - 1)])
                        : static_cast<std::uint8_t>(rng());
    // Fields of the right shape now and then, so that acceptance is reached.
    if (ascii && round % 4 == 0)
      for (std::size_t f = 0; f < 9; ++f) (*buf)[1 + 7 * f + 2] = '.';
    const auto len = static_cast<std::int32_t>(rng() % 80);
    for (Request r : kAll) {
      const auto d = DecodeAnswer(r, *buf, len, Scale{});
      if (!d) continue;
      ++accepted;
      EXPECT_GE(len, NeededLength(r));
      for (const Reading& reading : d->readings) EXPECT_TRUE(std::isfinite(reading.value));
    }
  }
  EXPECT_GT(accepted, 0) << "the random frames reached the decoders";
  // The end of the buffer: a frame as long as the buffer itself.
  buf->fill('0');
  for (Request r : kAll) DecodeAnswer(r, *buf, static_cast<std::int32_t>(kRxBufSize), Scale{});
}

}  // namespace
}  // namespace km52t::measure
