#include "about/product_pictures.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "about/pictures.h"

namespace km52t {

QFont LinkFont(const QString& family, double points) {
  QFont f;
  f.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  f.setPointSizeF(points);
  return f;
}

ProductPictures::ProductPictures(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProductPictures"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  QFont bold = LinkFont(QStringLiteral("新宋体"), 9);
  bold.setBold(true);
  for (int i = 0; i < 4; ++i) {
    const ProductLink& link = kProductLinks[static_cast<std::size_t>(i)];
    auto* cell = new QVBoxLayout;
    auto* image = new ClickLabel(QStringLiteral("Image%1").arg(i + 1), QString(), this);
    image->setFrameShape(QFrame::Box);
    image->setPixmap(ProductPicture(i));
    image->setScaledContents(true);
    image->setFixedSize(96, 72);
    image->setToolTip(link.caption);
    image->setCursor(Qt::PointingHandCursor);
    auto* caption = new QLabel(link.caption, this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(bold);
    cell->addWidget(image, 0, Qt::AlignHCenter);
    cell->addWidget(caption);
    row->addLayout(cell);
    connect(image, &ClickLabel::clicked, this, [this, i] {
      if (links_) links_->openProduct(i);
    });
    Image[static_cast<std::size_t>(i)] = image;
  }
}

}  // namespace km52t
