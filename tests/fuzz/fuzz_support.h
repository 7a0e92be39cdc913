#pragma once
// What the fuzz targets share: a property that fails stops the run with its
// message (libFuzzer keeps the input), a reader that takes the input from the
// front, and the receive buffer as reception leaves it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "link/bytes.h"

#define FUZZ_EXPECT(cond)                                        \
  do {                                                           \
    if (!(cond)) ::km52t::fuzz::Fail(__FILE__, __LINE__, #cond); \
  } while (0)

namespace km52t::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
  // The next byte, 0 once the input is used up.
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }
  // Up to n bytes.
  std::span<const std::uint8_t> take(std::size_t n) {
    const auto part = rest_.first(std::min(n, rest_.size()));
    rest_ = rest_.subspan(part.size());
    return part;
  }
  std::span<const std::uint8_t> rest() { return take(rest_.size()); }
  bool empty() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

// Each target's own: fuzz_entry.cpp hands it every input.
void Run(Input& in);

// A copy of exactly these bytes on the heap, so that a read past the end is
// an ASan finding.
inline Bytes Exact(std::span<const std::uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// The first byte of every protocol target: bit 0 asks for the check bytes of
// the answer the other bits choose to be made right, so that fuzzed frames
// also reach what reads a frame that passed its check.
struct Choice {
  bool fix;
  unsigned pick;  // an index below `count`
};
inline Choice ChooseAnswer(Input& in, unsigned count) {
  const std::uint8_t b = in.byte();
  return {(b & 1) != 0, (b >> 1) % count};
}

// The receive buffer after a frame arrived: the frame's first 19001 bytes from
// index 0 and, past them, what earlier frames left: `stale` repeated (zeros
// when empty). One buffer on the heap, exactly its size, rewritten whole for
// every input.
struct Received {
  RxBuffer* buf;
  std::size_t len;  // the frame's length as reception hands it over
  std::span<const std::uint8_t> bytes() const { return *buf; }
};
inline Received Receive(std::span<const std::uint8_t> frame,
                        std::span<const std::uint8_t> stale = {}) {
  static const std::unique_ptr<RxBuffer> buffer(new RxBuffer);
  Received r{buffer.get(), std::min(frame.size(), kRxBufSize)};
  std::uint8_t* b = r.buf->data();
  if (r.len) std::memcpy(b, frame.data(), r.len);
  if (stale.size() <= 1) {
    std::memset(b + r.len, stale.empty() ? 0 : stale[0], kRxBufSize - r.len);
    return r;
  }
  // The stale run once, then doubled by copying what is already written.
  std::size_t done = std::min(stale.size(), kRxBufSize - r.len);
  std::memcpy(b + r.len, stale.data(), done);
  while (r.len + done < kRxBufSize) {
    const std::size_t n = std::min(done, kRxBufSize - r.len - done);
    std::memcpy(b + r.len + done, b + r.len, n);
    done += n;
  }
  return r;
}

}  // namespace km52t::fuzz
