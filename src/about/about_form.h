#pragma once
// Dialog, the About window: the program's name and version, the maker's name
// and the link to the maker's home page. Every click on it hides it; the link
// opens the page first.

#include "about/click_label.h"
#include "about/web_links.h"
#include "shared/settings.h"
#include "toolkit/popup_form.h"

namespace km52t {

class Dialog : public PopupForm {
  Q_OBJECT
 public:
  Dialog(FormRegistry& registry, const Settings& settings, const WebLinks& links);

  ClickLabel* Label1;  // program name
  ClickLabel* Image1;  // picture
  ClickLabel* Label2;  // version
  ClickLabel* Label3;  // maker's name
  ClickLabel* Label4;  // maker's web address

 protected:
  // A press on the window's own surface, outside its controls.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void hideSelf();
};

// Shows the one About window, loading it anew after its close box.
class AboutBox {
 public:
  AboutBox(FormRegistry& registry, const Settings& settings, const WebLinks& links);

  void show();
  // The loaded window, or nullptr.
  Dialog* window() const { return slot_.live(); }

 private:
  FormRegistry& registry_;
  FormSlot<Dialog> slot_;
};

}  // namespace km52t
