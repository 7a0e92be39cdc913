// Reception: a byte stream cut by random pauses on the manual clock, each part
// arriving at once as a burst, as an adapter hands its packets over. Every frame must end exactly
// one frame-gap time after its last byte, never while a byte came sooner, and hand over the bytes
// that came since the last frame end (the first 19001 of them), leave the rest of RxBuf as it was
// and log one line in the active window alone.
//
// Input: options (bits 0-2 the rate, bit 4 the logs ticked, bits 5-6 the
// three-phase protocol choice), the active window number, then chunks: a
// pause (in 64ths of the frame gap), a length and the bytes.
//
// Built with KM52T_FUZZ_LONG_STREAMS, every stream starts with a burst that
// fills the buffer but for 0 to 255 bytes (the byte after the options), so
// that the chunks cross its end. Such a stream costs a thousand short ones:
// it is a target of its own.

#include <QObject>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "fuzz_support.h"
#include "link/baud.h"
#include "link/log_line.h"
#include "link/port_setup/reception.h"
#include "link/serial/mscomm.h"

namespace km52t::fuzz {
namespace {

constexpr std::array<int, 5> kRates{1200, 2400, 4800, 9600, 19200};
constexpr std::array<std::uint8_t, 6> kLogWindows{2, 3, 4, 5, 7, 8};
// Streams past the buffer's end, but not without end.
constexpr std::size_t kMostBytes = kRxBufSize + 4096;

// A port whose bytes come in bursts that the test hands over.
class BurstLine : public SerialDevice {
 public:
  OpenError open(const std::string&, int) override {
    open_ = true;
    return OpenError::None;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void setBaudRate(int) override {}
  void write(const Bytes&) override {}
  std::size_t bytesAvailable() const override { return waiting_.size() - taken_; }
  std::uint8_t readByte() override { return taken_ < waiting_.size() ? waiting_[taken_++] : 0; }
  std::string lastErrorText() const override { return {}; }
  std::string groupToJoin() const override { return {}; }

  void arrive(const Bytes& bytes) {
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
    if (onReadyRead) onReadyRead();
  }

 private:
  bool open_ = false;
  Bytes waiting_;
  std::size_t taken_ = 0;
};

class Line {
 public:
  Line(std::uint8_t options, std::uint8_t window)
      : baud_(kRates[(options & 7) % kRates.size()]),
        gapUs_(std::int64_t{FrameGapMs(baud_)} * 1000),
        ticked_((options & 0x10) != 0),
        option_(static_cast<std::uint8_t>((options >> 5) & 3)) {
    auto device = std::make_unique<BurstLine>();
    line_ = device.get();
    comm_ = std::make_unique<MSComm>(std::move(device), ports_);
    frameTimer_ = std::make_unique<Timer>(clock_, FrameGapMs(baud_), false);
    reception_ = std::make_unique<Reception>(state_, *comm_, *frameTimer_, clock_, logs_);
    frameTimer_->onTick = [this] { frameEnd(); };
    QObject::connect(comm_.get(), &MSComm::OnComm, comm_.get(), [this] { bytesCame(); });
    for (std::uint8_t w : kLogWindows) {
      const bool three = w == 3 || w == 5 || w == 8;
      logs_.add(w, {[this] { return ticked_; }, [this, w](const std::string& l) { logs[w] += l; },
                    three});
    }
    logs_.threePhaseOption = [this] { return option_; };
    state_.cWindow = window;
    comm_->setCommPort(1);
    comm_->setSettings(std::to_string(baud_) + ",n,8,1");
    comm_->setRThreshold(1);
    comm_->setInputLen(1);
    comm_->setInputMode(1);
    FUZZ_EXPECT(comm_->setPortOpen(true) == kCommOk);
    std::memset(left_.data(), 0, left_.size());
  }

  std::int64_t gapUs() const { return gapUs_; }
  std::size_t sent() const { return sent_.size(); }

  void send(const Bytes& bytes) {
    if (bytes.empty()) return;
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
    line_->arrive(bytes);
  }

  void pause(std::int64_t us) { clock_.advanceUs(us); }

  // After the last pause every byte has come and every frame has ended.
  void finish() {
    clock_.advanceUs(gapUs_);
    FUZZ_EXPECT(arrived_ == sent_.size());
    FUZZ_EXPECT(frameStart_ == arrived_);
    FUZZ_EXPECT(!frameTimer_->Enabled());
  }

  std::map<std::uint8_t, std::string> logs;

 private:
  void bytesCame() {
    const std::int64_t now = clock_.nowUs();
    // A byte within the frame gap of the last one belongs to its frame.
    if (arrived_ > frameStart_) FUZZ_EXPECT(now - lastArrivalUs_ <= gapUs_);
    arrived_ += static_cast<std::size_t>(comm_->InBufferCount());
    lastArrivalUs_ = now;
    reception_->ComTR();
    FUZZ_EXPECT(reception_->droppedBytes() ==
                static_cast<std::int64_t>(arrived_ - frameStart_ - kept()));
  }

  std::size_t kept() const { return std::min(arrived_ - frameStart_, kRxBufSize); }

  void frameEnd() {
    FUZZ_EXPECT(arrived_ > frameStart_);
    FUZZ_EXPECT(clock_.nowUs() == lastArrivalUs_ + gapUs_);
    const std::size_t len = kept();
    FUZZ_EXPECT(state_.RxCount == static_cast<std::int32_t>(len));
    std::map<std::uint8_t, std::size_t> before;
    for (const auto& [w, text] : logs) before[w] = text.size();
    reception_->frameEnd();

    FUZZ_EXPECT(state_.RxFrameLen == static_cast<std::int32_t>(len));
    FUZZ_EXPECT(state_.RxCount == 0 && state_.cRxReady == 1);
    std::memcpy(left_.data(), sent_.data() + frameStart_, len);
    FUZZ_EXPECT(std::memcmp(state_.RxBuf.data(), left_.data(), kRxBufSize) == 0);

    const std::span<const std::uint8_t> frame(left_.data(), len);
    const std::uint8_t w = state_.cWindow;
    const bool three = w == 3 || w == 5 || w == 8;
    const bool logged = std::count(kLogWindows.begin(), kLogWindows.end(), w) && ticked_ &&
                        (!three || option_ != 0);
    const std::string line = !logged                 ? std::string()
                             : three && option_ == 1 ? RxCharLine(frame, clock_.timeOfDay())
                                                     : RxHexLine(frame, clock_.timeOfDay());
    for (const auto& [window, text] : logs) {
      const std::size_t added = window == w ? line.size() : 0;
      FUZZ_EXPECT(text.size() == before[window] + added);
      if (added) FUZZ_EXPECT(text.compare(before[window], added, line) == 0);
    }
    frameStart_ = arrived_;
    state_.cRxReady = 0;
  }

  ManualClock clock_;
  ProgramState state_;
  PortMap ports_;
  WindowLogs logs_;
  int baud_;
  std::int64_t gapUs_;
  bool ticked_;
  std::uint8_t option_;
  BurstLine* line_ = nullptr;
  std::unique_ptr<MSComm> comm_;
  std::unique_ptr<Timer> frameTimer_;
  std::unique_ptr<Reception> reception_;

  Bytes sent_;
  std::size_t arrived_ = 0;     // bytes that reached the program
  std::size_t frameStart_ = 0;  // first byte of the frame in progress
  std::int64_t lastArrivalUs_ = 0;
  RxBuffer left_;  // what RxBuf must hold
};

}  // namespace

void Run(Input& in) {
  const std::uint8_t options = in.byte();
  auto line = std::make_unique<Line>(options, in.byte());
#ifdef KM52T_FUZZ_LONG_STREAMS
  Bytes fill(kRxBufSize - in.byte());
  for (std::size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<std::uint8_t>(i * 7);
  line->send(fill);
#endif
  while (!in.empty() && line->sent() < kMostBytes) {
    line->pause(in.byte() * line->gapUs() / 64);
    const auto part = in.take(in.byte());
    line->send(Bytes(part.begin(), part.end()));
  }
  line->finish();
}

}  // namespace km52t::fuzz
