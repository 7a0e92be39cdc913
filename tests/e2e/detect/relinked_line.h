#pragma once
// A pseudo-terminal reached through a fixed path, as a USB adapter is: the
// line can be pulled (its master closes) and a fresh one plugged in at the
// same path.

#include <gtest/gtest.h>
#include <stdio.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "support/pty.h"

namespace km52t::test {

class RelinkedLine {
 public:
  RelinkedLine() : path_(dir_.filePath("ttyUSB0").toStdString()) { plugIn(); }

  const std::string& path() const { return path_; }
  Pty& pty() { return *pty_; }

  void pull() { pty_->closeMaster(); }
  // A new line at the same path; the old link is replaced in one step.
  bool plugIn() {
    pty_ = std::make_unique<Pty>();
    const std::string fresh = path_ + ".new";
    return ::symlink(pty_->slavePath().c_str(), fresh.c_str()) == 0 &&
           ::rename(fresh.c_str(), path_.c_str()) == 0;
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
  std::unique_ptr<Pty> pty_;
};

}  // namespace km52t::test
