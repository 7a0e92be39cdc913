/*
 * Shows the lost-line message; RefusedForLostLine shows it again each time it finds the port's
 * line lost.
 */
#include "link/port_setup/lost_line.h"

namespace km52t {

void TellLineLost(Dialogs& dialogs) {
  dialogs.messageBox(QStringLiteral("串口已断开，请检查连接后重新设置串口！"));
}

bool RefusedForLostLine(const MSComm& port, Dialogs& dialogs) {
  if (!port.LineLost()) return false;
  TellLineLost(dialogs);
  return true;
}

}  // namespace km52t
