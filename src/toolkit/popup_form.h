#pragma once
// A small window of the program (login, calibration, About): a fixed border
// without minimise and maximise boxes, not in the task bar, and a close box
// that discards it. The window stays alive, hidden, until its slot makes the
// next one, so nothing is deleted inside its own close event.

#include <functional>
#include <memory>

#include "toolkit/form.h"

namespace km52t {

class PopupForm : public Form {
  Q_OBJECT
 public:
  PopupForm(FormRegistry& registry, const QString& name);

  // Called once when the close box discards the window.
  std::function<void()> onDiscard;

  // Centres the window on the primary screen's available area.
  void centreOnScreen();
  // Moves it to (x, y), kept inside the available area of a smaller screen.
  void placeOnScreen(int x, int y);

 protected:
  bool onCloseRequest() override;
};

// Holds the one live window of a kind and makes a fresh one after the close
// box discarded the last.
template <class W>
class FormSlot {
 public:
  explicit FormSlot(std::function<std::unique_ptr<W>()> make) : make_(std::move(make)) {}

  W& get() {
    if (!window_ || discarded_) {
      window_ = make_();
      discarded_ = false;
      window_->onDiscard = [this] { discarded_ = true; };
    }
    return *window_;
  }
  // The live window, or nullptr when none was made or the last was discarded.
  W* live() const { return discarded_ ? nullptr : window_.get(); }

 private:
  std::function<std::unique_ptr<W>()> make_;
  std::unique_ptr<W> window_;
  bool discarded_ = false;
};

}  // namespace km52t
