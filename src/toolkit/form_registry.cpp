#include "toolkit/form_registry.h"

#include <QCoreApplication>
#include <algorithm>

#include "toolkit/form.h"

namespace km52t {

FormRegistry::FormRegistry(Quit quit) : quit_(std::move(quit)) {
  if (!quit_) quit_ = [] { QCoreApplication::exit(0); };
}

FormRegistry::~FormRegistry() = default;

void FormRegistry::add(Form& form) {
  recent_.push_back(&form);
}

void FormRegistry::remove(Form& form) {
  std::erase(recent_, &form);
  if (active_ == &form) active_ = nullptr;
}

void FormRegistry::showForm(Form& form) {
  form.show();
  form.raise();
  requestWindowSystemActivation(form);
  activate(form);
}

void FormRegistry::requestWindowSystemActivation(Form& form) {
  if (form.isActiveWindow()) return;
  if (followWindowSystem_) echoes_.emplace_back(&form);
  form.activateWindow();
}

void FormRegistry::hideForm(Form& form) {
  form.hide();
}

void FormRegistry::activate(Form& form) {
  if (ending_ || active_ == &form) return;
  active_ = &form;
  auto it = std::find(recent_.begin(), recent_.end(), &form);
  if (it != recent_.end()) std::rotate(recent_.begin(), it, it + 1);
  form.onActivate();
}

void FormRegistry::windowSystemActivated(Form& form) {
  if (!followWindowSystem_) return;
  // The answer to a request of ours, perhaps overtaken by later ones: those
  // before it will not come any more.
  for (auto it = echoes_.begin(); it != echoes_.end(); ++it) {
    if (*it == &form) {
      echoes_.erase(echoes_.begin(), it + 1);
      return;
    }
  }
  // The user's own doing: whatever we still waited for is lost.
  echoes_.clear();
  if (form.isVisible()) activate(form);
}

void FormRegistry::hidden(Form& form) {
  if (ending_ || active_ != &form) return;
  // The window under it comes back, as the desktop would bring it back.
  for (Form* next : recent_) {
    if (next != &form && next->isVisible()) {
      requestWindowSystemActivation(*next);
      activate(*next);
      return;
    }
  }
}

void FormRegistry::endProgram() {
  if (ending_) return;
  ending_ = true;
  std::vector<QPointer<Form>> forms(recent_.begin(), recent_.end());
  for (const QPointer<Form>& f : forms)
    if (f) f->close();
  quit_();
}

}  // namespace km52t
