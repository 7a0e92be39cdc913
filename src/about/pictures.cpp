/*
 * Draws the About picture and the four product pictures with QPainter instead of loading image
 * files. Each public function makes a white pixmap sized to its box at the screen's pixel ratio
 * and scales the painter so a fixed design rectangle (512 x 384 or 240 x 180) covers the whole
 * pixmap. All later drawing uses design coordinates, through small helpers: a gradient background,
 * a screwed housing, antennas, waves, LEDs and bold centred captions. The helpers leave their pen,
 * brush and font set on the painter, so each step that follows sets its own before it draws.
 */
#include "about/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace km52t {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The gradient runs from the top edge of r down to its bottom edge. fillRect uses it directly, so
// the painter's pen and brush stay as they were.
void background(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

// A module housing: a rounded case with a row of terminal screws along its top.
void housing(QPainter& p, const QRectF& r, const QColor& body, int screws) {
  p.setPen(QPen(QColor(60, 60, 70), 2));
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, body.lighter(130));
  g.setColorAt(1, body.darker(115));
  p.setBrush(g);
  // The corner radius is 6% of the width, so a housing 190 wide gets corners of 11.4.
  p.drawRoundedRect(r, r.width() * 0.06, r.width() * 0.06);
  // The screws are spaced evenly, with one gap more than there are screws. With width 190 and 4
  // screws, step is 38 and the screws sit 38, 76, 114 and 152 from the left edge.
  const double step = r.width() / (screws + 1);
  // The screw diameter is half a step but at most 12% of the height. For 190 x 230 that is min(19,
  // 27.6) = 19. Each screw centre sits 0.9 diameters below the top edge, and its slot is two
  // thirds of the diameter wide.
  const double d = std::min(step * 0.5, r.height() * 0.12);
  p.setBrush(QColor(190, 190, 195));
  p.setPen(QPen(QColor(70, 70, 70), 1.5));
  for (int i = 1; i <= screws; ++i) {
    const QPointF c(r.left() + step * i, r.top() + d * 0.9);
    p.drawEllipse(c, d / 2, d / 2);
    p.drawLine(c - QPointF(d / 3, 0), c + QPointF(d / 3, 0));
  }
}

void antenna(QPainter& p, const QPointF& foot, double height) {
  // The pen width grows with the height, so antennas scale with the picture. The ball on top has
  // radius 6% of the height and is filled with the stem's colour.
  p.setPen(QPen(QColor(40, 40, 40), height * 0.08, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(foot, foot - QPointF(0, height));
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(foot - QPointF(0, height), height * 0.06, height * 0.06);
}

// Radio waves to the right of a point.
void waves(QPainter& p, const QPointF& c, double radius, const QColor& colour) {
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    p.setPen(QPen(colour, radius * 0.09, Qt::SolidLine, Qt::RoundCap));
    // Three arcs are drawn, at one, two and three thirds of radius, all with the same pen width.
    const double r = radius * i / 3.0;
    // Qt counts arc angles in sixteenths of a degree. This arc spans -40 to +40 degrees (the right
    // side), and the next spans 140 to 220 degrees (its mirror on the left).
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 140 * 16, 80 * 16);
  }
}

void caption(QPainter& p, const QRectF& r, const QString& text, const QColor& colour) {
  QFont f = p.font();
  f.setBold(true);
  // The text height is 60% of the box height, so a box 60 high gives 36-pixel text. The bold font
  // stays on the painter for later text.
  f.setPixelSize(static_cast<int>(r.height() * 0.6));
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

QPixmap canvas(QSize size, qreal pixelRatio) {
  // The pixmap holds device pixels, so 96 x 72 at ratio 1.5 becomes 144 x 108. Setting the ratio
  // lets the painter still work in the logical 96 x 72.
  QPixmap pix(size * pixelRatio);
  pix.setDevicePixelRatio(pixelRatio);
  pix.fill(Qt::white);
  return pix;
}

// Draws the design's rectangle stretched over the whole picture.
void fit(QPainter& p, QSize size, const QRectF& design) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Width and height are scaled separately, so the design may be stretched. A 240 x 180 design
  // drawn into 120 x 90 is scaled by 0.5 both ways.
  p.scale(size.width() / design.width(), size.height() / design.height());
}

void led(QPainter& p, const QPointF& c, double r, const QColor& colour) {
  p.setPen(QPen(colour.darker(160), 1));
  p.setBrush(colour);
  p.drawEllipse(c, r, r);
}

void smsModule(QPainter& p, const QRectF& r) {
  background(p, r, QColor(225, 238, 250), QColor(170, 200, 235));
  const QRectF box(r.width() * 0.12, r.height() * 0.35, r.width() * 0.56, r.height() * 0.5);
  // The antenna is drawn before the housing so the housing's outline covers the antenna's foot.
  antenna(p, QPointF(box.right() - box.width() * 0.15, box.top()), r.height() * 0.3);
  housing(p, box, QColor(70, 110, 170), 4);
  // The caption band runs from 35% below the box top to 20% above its bottom.
  caption(p, box.adjusted(0, box.height() * 0.35, 0, -box.height() * 0.2), QStringLiteral("GSM"),
          Qt::white);
  // An envelope: a short message on its way.
  const QRectF env(r.width() * 0.62, r.height() * 0.12, r.width() * 0.3, r.height() * 0.26);
  p.setPen(QPen(QColor(150, 90, 20), 2));
  p.setBrush(QColor(255, 236, 160));
  p.drawRect(env);
  // The two flap lines meet 10% of the envelope's height below its centre.
  p.drawLine(env.topLeft(), env.center() + QPointF(0, env.height() * 0.1));
  p.drawLine(env.topRight(), env.center() + QPointF(0, env.height() * 0.1));
}

void gprsModule(QPainter& p, const QRectF& r) {
  background(p, r, QColor(230, 248, 232), QColor(170, 220, 180));
  const QRectF box(r.width() * 0.2, r.height() * 0.4, r.width() * 0.6, r.height() * 0.48);
  // tip is the top of the antenna, which is 0.28 of the picture height above the box. The waves
  // are centred on it.
  const QPointF tip(box.center().x(), box.top() - r.height() * 0.28);
  antenna(p, QPointF(box.center().x(), box.top()), r.height() * 0.28);
  waves(p, tip, r.height() * 0.3, QColor(30, 130, 60));
  housing(p, box, QColor(50, 130, 80), 5);
  caption(p, box.adjusted(0, box.height() * 0.35, 0, -box.height() * 0.15), QStringLiteral("GPRS"),
          Qt::white);
}

void radioModule(QPainter& p, const QRectF& r) {
  background(p, r, QColor(250, 238, 225), QColor(235, 195, 160));
  const QRectF box(r.width() * 0.08, r.height() * 0.45, r.width() * 0.38, r.height() * 0.42);
  const QRectF box2(r.width() * 0.54, r.height() * 0.45, r.width() * 0.38, r.height() * 0.42);
  // Both modules are drawn alike: antenna, housing, then a green LED at a quarter and a red one at
  // half of the box width.
  for (const QRectF& b : {box, box2}) {
    const QPointF foot(b.center().x(), b.top());
    antenna(p, foot, r.height() * 0.3);
    housing(p, b, QColor(190, 100, 40), 3);
    led(p, QPointF(b.left() + b.width() * 0.25, b.bottom() - b.height() * 0.25), b.height() * 0.08,
        QColor(60, 220, 60));
    led(p, QPointF(b.left() + b.width() * 0.5, b.bottom() - b.height() * 0.25), b.height() * 0.08,
        QColor(250, 60, 40));
  }
  // The link between the two.
  p.setPen(QPen(QColor(160, 60, 20), 3, Qt::DashLine, Qt::RoundCap));
  // The dashed link runs at 20% of the height, from 6% of the width past the left box's centre to
  // 6% short of the right box's centre.
  p.drawLine(QPointF(box.center().x() + r.width() * 0.06, r.height() * 0.2),
             QPointF(box2.center().x() - r.width() * 0.06, r.height() * 0.2));
}

void measureModule(QPainter& p, const QRectF& r) {
  background(p, r, QColor(236, 236, 244), QColor(190, 190, 210));
  // The rail the module clips onto.
  p.setPen(QPen(QColor(120, 120, 130), 1));
  p.setBrush(QColor(175, 175, 185));
  // The rail is drawn before the housing so the module appears in front of it.
  p.drawRect(QRectF(0, r.height() * 0.52, r.width(), r.height() * 0.14));
  const QRectF box(r.width() * 0.22, r.height() * 0.1, r.width() * 0.56, r.height() * 0.82);
  housing(p, box, QColor(225, 225, 215), 4);
  // Its display with a reading.
  const QRectF lcd(box.left() + box.width() * 0.12, box.top() + box.height() * 0.28,
                   box.width() * 0.76, box.height() * 0.26);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(40, 70, 50));
  p.drawRect(lcd);
  caption(p, lcd, QStringLiteral("220.0"), QColor(120, 255, 140));
  caption(p, box.adjusted(0, box.height() * 0.62, 0, -box.height() * 0.2), QStringLiteral("T6500"),
          QColor(40, 40, 90));
  led(p, QPointF(box.left() + box.width() * 0.2, box.bottom() - box.height() * 0.1),
      box.height() * 0.035, QColor(60, 220, 60));
  led(p, QPointF(box.left() + box.width() * 0.32, box.bottom() - box.height() * 0.1),
      box.height() * 0.035, QColor(250, 180, 40));
}

}  // namespace

QPixmap AboutPicture(QSize size, qreal pixelRatio) {
  // Every coordinate below is in this 512 x 384 design space; fit maps it onto the pixmap.
  const QRectF r(0, 0, 512, 384);
  QPixmap pix = canvas(size, pixelRatio);
  QPainter p(&pix);
  fit(p, size, r);
  background(p, r, QColor(20, 40, 90), QColor(60, 110, 170));

  // A module on the line.
  const QRectF box(40, 90, 190, 230);
  housing(p, box, QColor(225, 225, 215), 4);
  const QRectF lcd(62, 150, 146, 60);
  p.setPen(QPen(QColor(30, 30, 30), 2));
  p.setBrush(QColor(40, 70, 50));
  p.drawRect(lcd);
  caption(p, lcd, QStringLiteral("50.00"), QColor(120, 255, 140));
  caption(p, QRectF(40, 235, 190, 40), QStringLiteral("T6534K"), QColor(40, 40, 90));

  // The serial line from the module to the tool.
  p.setPen(QPen(QColor(240, 200, 60), 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath cable(QPointF(230, 290));
  // The cable leaves the housing's right edge (x 230) and curves to a point below the screen.
  cable.cubicTo(QPointF(290, 350), QPointF(300, 250), QPointF(330, 300));
  p.drawPath(cable);

  // The tool's screen with a voltage wave on it.
  const QRectF screen(300, 70, 180, 140);
  p.setPen(QPen(QColor(200, 200, 210), 4));
  p.setBrush(QColor(10, 20, 30));
  p.drawRoundedRect(screen, 8, 8);
  p.setPen(QPen(QColor(90, 230, 255), 3));
  QPainterPath wave;
  // The wave has 161 points from x 310 to 470. Over 160 steps the argument runs to 4 pi, giving
  // two full periods. With amplitude 45 around y 140, y stays between 95 and 185, inside the
  // screen's 70 to 210.
  for (int x = 0; x <= 160; ++x) {
    const QPointF pt(310 + x, 140 - 45 * std::sin(x / 160.0 * 4 * kPi));
    // The first point starts the path; every later one extends it.
    if (x == 0)
      wave.moveTo(pt);
    else
      wave.lineTo(pt);
  }
  p.drawPath(wave);
  p.setPen(QPen(QColor(200, 200, 210), 4));
  // A stand and a foot below the screen, in the screen's frame colour.
  p.drawLine(QPointF(390, 210), QPointF(390, 240));
  p.drawLine(QPointF(350, 242), QPointF(430, 242));
  caption(p, QRectF(280, 270, 220, 70), QStringLiteral("KM52T"), Qt::white);
  return pix;
}

QPixmap ProductPicture(int index, QSize size, qreal pixelRatio) {
  const QRectF r(0, 0, 240, 180);
  QPixmap pix = canvas(size, pixelRatio);
  QPainter p(&pix);
  fit(p, size, r);
  // Any index other than 0, 1 or 2 draws the measurement module, including negative ones and
  // anything from 3 up.
  switch (index) {
    case 0:
      smsModule(p, r);
      break;
    case 1:
      gprsModule(p, r);
      break;
    case 2:
      radioModule(p, r);
      break;
    default:
      measureModule(p, r);
      break;
  }
  return pix;
}

}  // namespace km52t
