#pragma once
// The row of four product pictures along the bottom edge of every main
// window: Image1..Image4, each with its caption below; a click on a picture
// opens that product's page.

#include <QWidget>
#include <array>

#include "about/click_label.h"
#include "about/web_links.h"

namespace km52t {

class ProductPictures : public QWidget {
  Q_OBJECT
 public:
  explicit ProductPictures(QWidget* parent = nullptr);

  // Until the links are set a click opens nothing.
  void setLinks(const WebLinks& links) { links_ = &links; }

  // Image1..Image4.
  std::array<ClickLabel*, 4> Image{};

 private:
  const WebLinks* links_ = nullptr;
};

}  // namespace km52t
