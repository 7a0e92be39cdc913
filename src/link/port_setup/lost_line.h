#pragma once
// How a lost line is told: once when the device goes away, and again at
// every action that would send until OK opens a port again.

#include "link/serial/mscomm.h"
#include "toolkit/dialogs.h"

namespace km52t {

void TellLineLost(Dialogs& dialogs);

// True, after telling the loss again, while the line is lost: the caller
// then starts nothing.
bool RefusedForLostLine(const MSComm& port, Dialogs& dialogs);

}  // namespace km52t
