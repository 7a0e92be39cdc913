#pragma once
// Opens a web address in the user's browser. The program uses the desktop's
// handler; tests pass a stand-in that records what would have been opened.

#include <QUrl>

namespace km52t {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // The result is not looked at: a page that does not open shows nothing.
  virtual void open(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
 public:
  void open(const QUrl& url) override;
};

}  // namespace km52t
