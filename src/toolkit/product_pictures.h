#pragma once
// The row of the four product pictures, Image1 to Image4 with their captions,
// along the bottom edge of every main window.

class QBoxLayout;
class QWidget;

namespace km52t {

void AddProductPictures(QBoxLayout* column, QWidget* parent);

}  // namespace km52t
