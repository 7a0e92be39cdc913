/*
 * Builds a row of four cells, each a framed clickable picture with a caption, from the entries of
 * kProductLinks. Pictures come from the process-wide QPixmapCache, so widgets that ask for the
 * same index, size and ratio reuse one drawing. A click is sent to links_ when it is pressed, not
 * when it is built, so setLinks may come after construction.
 */
#include "about/product_pictures.h"

#include <QHBoxLayout>
#include <QPixmapCache>
#include <QVBoxLayout>

#include "about/pictures.h"
#include "toolkit/chinese_font.h"

namespace km52t {

namespace {

// Six main windows show the same four pictures: one copy of each serves all.
QPixmap SharedPicture(int index, QSize size, qreal pixelRatio) {
  // The key holds every input to ProductPicture, so a different size or pixel ratio gets its own
  // drawing.
  const QString key = QStringLiteral("km52t/product/%1/%2x%3@%4")
                          .arg(index)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(pixelRatio);
  QPixmap pix;
  // On a miss, or after the cache has evicted the entry, the picture is drawn again and stored.
  if (!QPixmapCache::find(key, &pix)) {
    pix = ProductPicture(index, size, pixelRatio);
    QPixmapCache::insert(key, pix);
  }
  return pix;
}

}  // namespace

ProductPictures::ProductPictures(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProductPictures"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  QFont bold = ChineseFont(QStringLiteral("新宋体"), 9);
  bold.setBold(true);
  for (int i = 0; i < 4; ++i) {
    const ProductLink& link = kProductLinks[static_cast<std::size_t>(i)];
    auto* cell = new QVBoxLayout;
    auto* image = new ClickLabel(QStringLiteral("Image%1").arg(i + 1), QString(), this);
    image->setFrameShape(QFrame::Box);
    image->setFixedSize(96, 72);
    // The fixed size is set before contentsRect is read, so the picture is drawn to the area
    // inside the frame.
    image->setPixmap(SharedPicture(i, image->contentsRect().size(), image->devicePixelRatioF()));
    image->setToolTip(link.caption);
    image->setCursor(Qt::PointingHandCursor);
    auto* caption = new QLabel(link.caption, this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(bold);
    cell->addWidget(image, 0, Qt::AlignHCenter);
    cell->addWidget(caption);
    row->addLayout(cell);
    // i is captured by value, so each picture opens its own product.
    connect(image, &ClickLabel::clicked, this, [this, i] {
      if (links_) links_->openProduct(i);
    });
    Image[static_cast<std::size_t>(i)] = image;
  }
}

}  // namespace km52t
