// The detection windows' answer step: a received frame of any length, with
// what earlier frames left behind it, taken by the single-phase window or by
// the three-phase window in each protocol. A module is listed exactly when
// the frame holds every byte the check and the entry read and the check
// passes; never from what an earlier frame left.
//
// Input: options (bits 0-1 the window and protocol: 0 the single-phase
// window, 1..3 the three-phase one in ASCII, hexadecimal, MODBUS; bit 2 make
// the check bytes right; bit 3 then leave the frame short of them, so that
// only the stale bytes hold a good answer), then the frame.

#include <QApplication>
#include <cstring>
#include <memory>

#include "app/program.h"
#include "fuzz_support.h"
#include "link/ascii_frames.h"
#include "link/hex_frames.h"
#include "link/modbus_frames.h"
#include "link/serial/simulated_line.h"
#include "support/reference_frames.h"
#include "toolkit/clock.h"
#include "toolkit/scripted_dialogs.h"

namespace km52t::fuzz {
namespace {

struct Windows {
  Windows() : dialogs([](const std::string& why) { Fail(__FILE__, __LINE__, why.c_str()); }) {
    auto device = std::make_unique<SimulatedLine>(clock);
    device->addPath("/dev/ttyS0");
    program = std::make_unique<Program>(Settings(), PortMap(), clock, &dialogs, std::move(device));
    program->registry().setFollowWindowSystem(false);
    program->start();
  }
  ManualClock clock;
  ScriptedDialogs dialogs;
  std::unique_ptr<Program> program;
};

Windows& TheWindows() {
  static int argc = 1;
  static char name[] = "fuzz_detection_answers";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  static Windows windows;
  return windows;
}

// The bytes an entry needs and how a good answer's check bytes are made.
std::size_t Needed(std::uint8_t protocol) {
  return protocol == 2 ? 6 : 7;
}

void Fix(RxBuffer& b, std::uint8_t protocol) {
  switch (protocol) {
    case 1:
      b[0] = ascii::kAnswerLead;
      break;
    case 2:
      b[0] = hexp::kLead0;
      b[1] = hexp::kLead1;
      b[3] = hexp::CmdReadAddress;
      b[5] = reference::Sum(b, 2, 4);
      break;
    default: {
      const std::uint16_t crc = reference::Crc16(std::span(b).first(5));
      b[5] = static_cast<std::uint8_t>(crc & 0xFF);
      b[6] = static_cast<std::uint8_t>(crc >> 8);
    }
  }
}

bool Passes(const RxBuffer& b, std::uint8_t protocol) {
  switch (protocol) {
    case 1:
      return ascii::CheckReadModel(b) == Check::Ok;
    case 2:
      return hexp::CheckReadAddressDetect(b) == Check::Ok;
    default:
      return modbus::CheckReadModel(b) == Check::Ok;
  }
}

}  // namespace

void Run(Input& in) {
  Windows& w = TheWindows();
  const std::uint8_t options = in.byte();
  const auto frame = in.rest();

  const std::uint8_t choice = options & 3;
  DetectionForm& form = choice == 0 ? static_cast<DetectionForm&>(w.program->form2())
                                    : static_cast<DetectionForm&>(w.program->form3());
  const std::uint8_t protocol = choice == 0 ? 3 : choice;
  OptionButton* buttons[] = {w.program->form3().Option1, w.program->form3().Option2,
                             w.program->form3().Option3};
  if (choice != 0) buttons[choice - 1]->click();
  FUZZ_EXPECT(form.protocol() == protocol);

  ProgramState& state = w.program->state();
  form.Text4->setText(QString());
  state.cModCount = 0;
  // What an earlier, longer frame left: the frame over again.
  const Received r = Receive(frame, frame);
  std::memcpy(state.RxBuf.data(), r.buf->data(), kRxBufSize);
  std::size_t len = r.len;
  if (options & 4) {
    Fix(state.RxBuf, protocol);
    len = options & 8 ? std::min(len, Needed(protocol) - 1) : std::max(len, Needed(protocol));
  }
  const bool expected = len >= Needed(protocol) && Passes(state.RxBuf, protocol);
  state.RxFrameLen = static_cast<std::int32_t>(len);
  state.cRxReady = 1;
  state.cWindow = form.variant().windowNumber;

  // The answer tick, then the end of the query it may close.
  w.clock.advance(1500);
  FUZZ_EXPECT(state.cRxReady == 0);
  FUZZ_EXPECT(state.cModCount == (expected ? 1 : 0));
  FUZZ_EXPECT(form.Text4->Text().isEmpty() == !expected);
  if (options & 4) FUZZ_EXPECT(expected == !(options & 8));
}

}  // namespace km52t::fuzz

// Qt keeps fonts and styles until the process ends; they are no leak of ours.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
