#pragma once
// The program's own pictures, drawn rather than loaded: the About picture
// (512 x 384) and the four product pictures (240 x 180), each stretched into
// its box by the window.

#include <QPixmap>

namespace km52t {

QPixmap AboutPicture();
// index 0..3: the SMS, GPRS, radio data and measurement modules.
QPixmap ProductPicture(int index);

}  // namespace km52t
