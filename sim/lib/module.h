#pragma once
// A simulated T6512K or T6534K on a serial line: its register map, address,
// baud rate, ranges, ratios, auto-upload value, energy counters and live
// quantities, answering MODBUS RTU and (T6534K) the hexadecimal and ASCII
// protocols, recording calibration frames, with faults on demand. It knows no
// clock: callers hand it the time of every byte and of every moment that
// passes, and send its replies themselves.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/bytes.h"
#include "link/module_model.h"
#include "sim/lib/faults.h"
#include "sim/lib/live_values.h"
#include "sim/lib/outcome.h"
#include "sim/lib/reply.h"
#include "sim/lib/request_framer.h"

namespace sim {

// 3..7 give 1200..19200; other codes give 0.
int BaudOfCode(std::uint8_t code);
// 1200..19200 give 3..7; other rates give 0.
std::uint8_t CodeOfBaud(int baud);
// One character of 10 bits at a baud rate, in microseconds.
std::int64_t CharUs(int baud);

class Module {
 public:
  // Registers 0000..0051 are held; the measurement registers of the other
  // model read as zero.
  static constexpr std::uint16_t kRegisterCount = 0x52;

  // baud is 1200..19200; another rate leaves the module at 9600.
  Module(km52t::Model model, std::uint8_t address, int baud);

  km52t::Model model() const { return model_; }
  std::uint16_t modelNumber() const;

  std::uint8_t address() const;
  void setAddress(std::uint8_t a);
  std::uint8_t baudCode() const;
  int baud() const { return BaudOfCode(baudCode()); }
  // A code other than 3..7 is ignored.
  void setBaudCode(std::uint8_t code);
  void setBaud(int baud) { setBaudCode(CodeOfBaud(baud)); }

  std::uint16_t voltRange() const { return regs_[0x0002]; }        // volts
  std::uint16_t currRangeTenths() const { return regs_[0x0003]; }  // 0.1 A
  void setRanges(std::uint16_t volts, std::uint16_t ampTenths);
  std::uint16_t voltRatio() const { return regs_[0x0005]; }
  std::uint16_t currRatio() const { return regs_[0x0006]; }
  void setRatios(std::uint16_t volt, std::uint16_t curr);
  std::uint16_t autoUpload() const { return regs_[0x0008]; }
  void setAutoUpload(std::uint16_t v) { regs_[0x0008] = v; }
  // Full scale of a voltage (VR x VK) and of a current (IR x IK, amperes).
  double voltScale() const { return static_cast<double>(voltRange()) * voltRatio(); }
  double currScale() const { return currRangeTenths() / 10.0 * currRatio(); }
  // VR x VK x IR x IK, the full scale of a power.
  double scaleK() const { return voltScale() * currScale(); }

  LiveValues& live() { return live_; }
  const LiveValues& live() const { return live_; }

  // Energy: count x K / 10800000 = kWh.
  std::uint32_t forwardCount() const { return fwd_; }
  std::uint32_t reverseCount() const { return rev_; }
  void setEnergyCounts(std::uint32_t forward, std::uint32_t reverse);
  double forwardKWh() const;
  double reverseKWh() const;
  // Time passes: the active power (total, for the T6534K) counts forward
  // energy when positive and reverse energy when negative.
  void elapse(std::int64_t us);

  // The register as a read gives it, measurements encoded from the live values.
  std::uint16_t reg(std::uint16_t r) const;

  // The fault shapes the next `times` answers (kEveryAnswer: until changed).
  void setFault(Fault f, int times = kEveryAnswer);
  Fault fault() const { return fault_; }
  FaultSettings& faultSettings() { return faultSettings_; }

  // Calibration frames heard, whole, in order. The module never answers them.
  const std::vector<km52t::Bytes>& calibrationFrames() const { return calibration_; }

  // One byte whose last bit arrived at atUs, sent at lineBaud. At a rate other
  // than the module's the byte is garbage. Gives the reply when the byte
  // completes a request that the module answers.
  std::optional<Reply> hear(std::uint8_t b, int lineBaud, std::int64_t atUs);

 private:
  std::optional<Reply> answer(const Request& req);
  std::optional<Outcome> outcomeOf(const Request& req) const;
  void apply(const Changes& c);
  void writeRegister(std::uint16_t r, std::uint16_t v);
  Reply shape(km52t::Bytes answer, int baud);
  void spendFault();
  std::uint16_t measurement(std::uint16_t r) const;

  km52t::Model model_;
  std::array<std::uint16_t, kRegisterCount> regs_{};
  LiveValues live_;
  std::uint32_t fwd_ = 0, rev_ = 0;
  double fwdPart_ = 0.0, revPart_ = 0.0;  // fractions of a count not yet counted
  Fault fault_ = Fault::None;
  int faultTimes_ = kEveryAnswer;
  FaultSettings faultSettings_;
  std::uint32_t noiseSeed_ = 0x1234567u;
  std::vector<km52t::Bytes> calibration_;
  RequestFramer framer_;
};

}  // namespace sim
