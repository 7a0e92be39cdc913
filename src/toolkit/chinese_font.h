#pragma once
// The windows speak Simplified Chinese. Fonts named after Windows families
// ("幼圆", "新宋体") are missing here, and the fallback would otherwise take
// whatever CJK face the locale prefers, often a Japanese one: other glyph
// forms, and a second set of faces loaded for the same characters.

#include <QFont>
#include <QString>

namespace km52t {

// The family asked for, then Simplified Chinese faces.
QFont ChineseFont(const QString& family, double points);

// The same fallback for the application's default font, so that every
// widget without a font of its own finds its Han characters in it.
void UseChineseUiFont();

}  // namespace km52t
