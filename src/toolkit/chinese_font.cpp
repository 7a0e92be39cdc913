/*
 * Builds fonts whose family list has the requested family first, then two Simplified Chinese faces
 * as fallbacks.
 */
#include "toolkit/chinese_font.h"

#include <QApplication>
#include <QStringList>

namespace km52t {

namespace {

QStringList WithChineseFaces(const QString& family) {
  return {family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
}

}  // namespace

QFont ChineseFont(const QString& family, double points) {
  QFont f;
  f.setFamilies(WithChineseFaces(family));
  f.setPointSizeF(points);
  return f;
}

void UseChineseUiFont() {
  QFont f = QApplication::font();
  // More than one family means the fallbacks are already there, so a second call changes nothing.
  if (f.families().size() > 1) return;  // set already
  f.setFamilies(WithChineseFaces(f.family()));
  QApplication::setFont(f);
}

}  // namespace km52t
