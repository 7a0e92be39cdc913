#pragma once
// A pseudo-terminal reached through a fixed path, as a USB adapter is: the
// line can be pulled (its master closes) and a fresh one plugged in at the
// same path.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "support/planted_folder.h"
#include "support/pty.h"

namespace km52t::test {

class RelinkedLine {
 public:
  // The link and its folder go with the test, also when a signal ends it.
  RelinkedLine() : path_(dir_.file("ttyUSB0")), fresh_(dir_.file("ttyUSB0.new")) { plugIn(); }

  const std::string& path() const { return path_; }
  Pty& pty() { return *pty_; }

  void pull() { pty_->closeMaster(); }
  // A new line at the same path; the old link is replaced in one step.
  bool plugIn() {
    pty_ = std::make_unique<Pty>();
    return !dir_.path().empty() && ::symlink(pty_->slavePath().c_str(), fresh_.c_str()) == 0 &&
           ::rename(fresh_.c_str(), path_.c_str()) == 0;
  }

 private:
  PlantedFolder dir_{std::string(program_invocation_short_name) + "-"};
  std::string path_;
  std::string fresh_;
  std::unique_ptr<Pty> pty_;
};

}  // namespace km52t::test
