/*
 * Appends to the given column a row of four cells, each a framed picture label over its bold
 * caption, with the caption also as the picture's tooltip.
 */
#include "toolkit/product_pictures.h"

#include <QBoxLayout>
#include <QLabel>

namespace km52t {

void AddProductPictures(QBoxLayout* column, QWidget* parent) {
  auto* pictures = new QHBoxLayout;
  const QString captions[] = {QStringLiteral("短信模块"), QStringLiteral("GPRS模块"),
                              QStringLiteral("无线数传模块"), QStringLiteral("测控模块")};
  for (int i = 0; i < 4; ++i) {
    auto* cell = new QVBoxLayout;
    auto* image = new QLabel(parent);
    image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    image->setFrameShape(QFrame::Box);
    // No picture is set here, so the minimum size alone gives each frame its 80 by 48 area.
    image->setMinimumSize(80, 48);
    image->setToolTip(captions[i]);
    auto* caption = new QLabel(captions[i], parent);
    caption->setAlignment(Qt::AlignCenter);
    // Copies the label's current font so that only the weight changes.
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    cell->addWidget(image);
    cell->addWidget(caption);
    pictures->addLayout(cell);
  }
  column->addLayout(pictures);
}

}  // namespace km52t
