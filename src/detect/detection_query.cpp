// The broadcast query: one request to address 00, then a scan of the five
// baud rates, one second each, until a module answers.

#include "detect/detection_form.h"
#include "link/ascii_frames.h"
#include "link/hex_frames.h"
#include "link/log_line.h"

namespace km52t {

void DetectionForm::startQuery() {
  if (refusedStart()) return;
  // An end timer left by a search would unlock the window under the scan.
  Timer3.setEnabled(false);
  // "停止搜索" stays disabled: a query cannot be stopped.
  setExchangeLock(true);
  state_.cModCount = 0;
  setDeviceMenus(false);
  Text3->setText(QString());
  Text4->setText(QString());
  SendQuery();
  state_.cQuery = 1;
  state_.cQueryCount = 0;
}

void DetectionForm::SendQuery() {
  const std::uint8_t option = protocol();
  if (option == 0) return;
  const Bytes request = searchRequest(0x00);
  send(
      request,
      [&](TimeOfDay now) {
        switch (option) {
          case 1:
            return TxBroadcastAsciiLine(now);
          case 2:
            return TxJoinedLine(request, now);
          default:
            return TxByteListLine(request, now);
        }
      },
      // After the MODBUS query the caret stays where setting the text put it.
      option != 3);
}

void DetectionForm::scanStep() {
  if (state_.cQuery != 1 || state_.cWindow != variant_.windowNumber) return;
  static const char* const kScan[] = {"1200,n,8,1", "2400,n,8,1", "4800,n,8,1", "9600,n,8,1",
                                      "19200,n,8,1"};
  const std::uint8_t count = state_.cQueryCount;
  if (count >= 2 && count <= 10 && count % 2 == 0) {
    const std::string settings = kScan[count / 2 - 1];
    setRatePanel(settings);
    portSetup_.MSComm1.setSettings(settings);
    SendQuery();
  } else if (count == 12) {
    portSetup_.MSComm1.setSettings(state_.ComSettings);
    QueryEnd();
  }
  ++state_.cQueryCount;
}

}  // namespace km52t
