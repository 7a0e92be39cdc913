#pragma once
// The program's own pictures, drawn rather than loaded: the About picture
// (designed at 512 x 384) and the four product pictures (240 x 180), each
// drawn straight to the size of its box (logical pixels, at the screen's
// pixel ratio), so no window keeps a large copy to scale down.

#include <QPixmap>
#include <QSize>

namespace km52t {

QPixmap AboutPicture(QSize size, qreal pixelRatio);
// index 0..3: the SMS, GPRS, radio data and measurement modules.
QPixmap ProductPicture(int index, QSize size, qreal pixelRatio);

}  // namespace km52t
