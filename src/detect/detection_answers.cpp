// Answers to the model requests: checked by protocol, listed, and counted.

#include "detect/detection_form.h"
#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "link/hex_frames.h"
#include "link/log_line.h"
#include "link/modbus_frames.h"
#include "shared/status_texts.h"

namespace km52t {
namespace {

// A byte's hex digits without a leading zero ("5" for 05).
std::string shortHex(std::uint8_t b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  if (b >= 16) s += digits[b >> 4];
  s += digits[b & 15];
  return s;
}

}  // namespace

void DetectionForm::timer2Tick() {
  answerStep();
  scanStep();
}

void DetectionForm::answerStep() {
  if (state_.cRxReady != 1 || state_.cWindow != variant_.windowNumber) return;
  if (checkAnswer()) enterAnswer();
  state_.cRxReady = 0;
}

bool DetectionForm::checkAnswer() const {
  const RxBuffer& b = state_.RxBuf;
  // A frame shorter than the last position that the check and the entry read
  // would be judged and listed on bytes an earlier frame left in RxBuf:
  // 7 bytes for MODBUS (CRC at 5 and 6), 6 for the hexadecimal protocol
  // (sum at 5), 7 characters for ASCII (model at 3 to 6).
  const std::int32_t length = state_.RxFrameLen;
  switch (protocol()) {
    case 1:
      return length >= 7 && ascii::CheckReadModel(b) == Check::Ok;
    case 2:
      return length >= 6 && hexp::CheckReadAddressDetect(b) == Check::Ok;
    case 3:
      return length >= 7 && modbus::CheckReadModel(b) == Check::Ok;
    default:
      return false;
  }
}

void DetectionForm::enterAnswer() {
  const RxBuffer& b = state_.RxBuf;
  std::uint8_t address = 0;
  std::string line;
  switch (protocol()) {
    case 1:
      // Address characters that are not hex digits still give a byte.
      address = static_cast<std::uint8_t>(16 * HexToByte(b[1]) + HexToByte(b[2]));
      line = BytesAsChars(std::span(b.data() + 3, 4)) + "  " +
             BytesAsChars(std::span(b.data() + 1, 2)) + "\r\n";
      state_.ModelText = BytesAsChars(std::span(b.data() + 3, 4));
      break;
    case 2:
      address = b[2];
      line = "(6534)  " + Hh(address) + "  \r\n";
      state_.ModelText = "6534";
      break;
    default:
      address = b[0];
      line = Hh(b[3]) + Hh(b[4]) + " " + Hh(b[0]) + "  \r\n";
      state_.ModelText = shortHex(b[3]) + shortHex(b[4]);
      break;
  }
  Text4->append(line);

  // ModAddr holds 256 entries but the count is one byte: once 255 modules are
  // entered, further answers are listed and end the search, but not counted.
  if (state_.cModCount < 255) {
    state_.ModAddr[state_.cModCount] = address;
    ++state_.cModCount;
  }
  QueryEnd();
}

void DetectionForm::QueryEnd() {
  state_.ComSettings = portSetup_.MSComm1.Settings();
  setRatePanel(state_.ComSettings);
  state_.cQuery = 0;
  state_.cQueryCount = 0;
  Timer3.setEnabled(true);
}

}  // namespace km52t
