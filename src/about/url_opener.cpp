/*
 * Opens addresses with QDesktopServices, the desktop's default handler.
 */
#include "about/url_opener.h"

#include <QDesktopServices>

namespace km52t {

void DesktopUrlOpener::open(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

}  // namespace km52t
