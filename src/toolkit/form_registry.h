#pragma once
// The program's windows and which of them is the program's active window.
// Activation runs when a window becomes active after another window of the
// program was: shown by showForm(), clicked by the user, or uncovered when
// the active window is hidden. Message and input boxes are no windows here,
// so closing one activates nothing; nor does coming back from another
// application, since the program's active window has not changed.

#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

namespace km52t {

class Form;

class FormRegistry {
 public:
  // Called once the windows are closed when the program ends; by default it
  // leaves the event loop (QCoreApplication::exit).
  using Quit = std::function<void()>;
  explicit FormRegistry(Quit quit = {});
  ~FormRegistry();
  FormRegistry(const FormRegistry&) = delete;
  FormRegistry& operator=(const FormRegistry&) = delete;

  // Shows the window modeless, brings it to the front and activates it.
  void showForm(Form& form);
  void hideForm(Form& form);
  void activate(Form& form);
  Form* activeForm() const { return active_; }

  // Closes every window without asking any of them, then quits.
  void endProgram();
  bool ending() const { return ending_; }

  // Whether the desktop's window activations count as well as showForm() and
  // activate(). Tests that want activation to follow their steps alone turn
  // this off.
  void setFollowWindowSystem(bool on) { followWindowSystem_ = on; }
  bool followsWindowSystem() const { return followWindowSystem_; }

 private:
  friend class Form;
  void add(Form& form);
  void remove(Form& form);
  void windowSystemActivated(Form& form);
  void hidden(Form& form);
  void requestWindowSystemActivation(Form& form);

  Quit quit_;
  std::vector<Form*> recent_;  // most recently active first
  Form* active_ = nullptr;
  // Windows this registry asked the desktop to activate, whose activation
  // events have not come back yet; an event that comes back is no news.
  std::deque<QPointer<Form>> echoes_;
  bool ending_ = false;
  bool followWindowSystem_ = true;
};

}  // namespace km52t
