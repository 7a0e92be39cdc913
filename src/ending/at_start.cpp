// Linked whole into every program that opens a port or plants a lock file,
// so that none can forget it: from the start, SIGTERM, SIGINT and SIGHUP let
// go what it holds and end it by that signal. km52t catches them otherwise
// once its windows run, to close them first.

#include "ending/let_go.h"
#include "ending/signals.h"

namespace {

[[maybe_unused]] const unsigned caughtAtStart = km52t::CatchEndingSignals(km52t::LetAllGoAndEndBy);

}  // namespace
