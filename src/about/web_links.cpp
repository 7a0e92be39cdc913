/*
 * Builds each address from the settings' maker page plus a path and hands it to the current
 * opener. A product index outside kProductLinks opens nothing.
 */
#include "about/web_links.h"

namespace km52t {

void WebLinks::openHome() const {
  openPage("");
}

void WebLinks::openProduct(int index) const {
  if (index < 0 || index >= static_cast<int>(kProductLinks.size())) return;
  openPage(kProductLinks[static_cast<std::size_t>(index)].path);
}

void WebLinks::openPage(const std::string& path) const {
  if (const auto address = settings_.makerPage(path))
    opener_->open(QUrl(QString::fromStdString(*address), QUrl::StrictMode));
}

}  // namespace km52t
