#pragma once
// Runs a test's own code right after each frame end, before any window's
// consumer can take the frame (and set cRxReady back to 0).

#include <functional>
#include <utility>

#include "link/port_setup/port_setup_form.h"

namespace km52t::test {

inline void AfterFrameEnd(Form1& form, std::function<void()> then) {
  form.Timer1.onTick = [frameEnd = form.Timer1.onTick, then = std::move(then)] {
    frameEnd();
    then();
  };
}

}  // namespace km52t::test
