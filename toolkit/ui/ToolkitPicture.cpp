/*
 * Paints one of ten fixed line drawings, chosen by the widget's Kind, on a 200 x 170 canvas that
 * paintEvent scales and centres in the widget. Small helpers place points on circles, draw filled
 * arrowheads, dimension lines, centred labels and arcs given in degrees, and build round-capped
 * pens. Each Draw function sets the pens it uses and draws only through these helpers and the
 * painter, so the drawings share no state beyond the painter's font and transform. The blue result
 * colour marks the quantity each calculator works out.
 */
#include "toolkit/ui/ToolkitPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace orvella {

namespace {

// Every drawing is made on a 200 x 170 canvas scaled to the widget.
constexpr qreal kWidth = 200, kHeight = 170;

// kFaint also draws guide lines, hatching and the widget's border.
const QColor kInk(40, 40, 40);
const QColor kResult(0, 90, 200);  // the quantity being calculated
const QColor kFaint(150, 150, 150);

// Screen y grows downward, so the sine term is negated: 90 degrees at radius 60 from (100, 100)
// gives (100, 40), straight up.
QPointF OnCircle(QPointF centre, qreal radius, qreal degrees) {
  // Angles counter-clockwise from the right, as on paper.
  const qreal r = qDegreesToRadians(degrees);
  return centre + QPointF(radius * qCos(r), -radius * qSin(r));
}

// Draws the shaft, then a filled triangle at to whose two back corners lie head units from the
// tip, 22 degrees either side of the direction pointing back toward from.
void Arrow(QPainter& p, QPointF from, QPointF to, qreal head = 7) {
  p.drawLine(from, to);
  // QLineF::angle counts counter-clockwise from three o'clock with y up, the same sense as
  // OnCircle, hence the negated sine terms below.
  const QLineF line(to, from);
  const qreal a = qDegreesToRadians(line.angle());
  const qreal spread = qDegreesToRadians(22.0);
  const QPointF left = to + QPointF(head * qCos(a + spread), -head * qSin(a + spread));
  const QPointF right = to + QPointF(head * qCos(a - spread), -head * qSin(a - spread));
  QPainterPath path;
  path.moveTo(to);
  path.lineTo(left);
  path.lineTo(right);
  path.closeSubpath();
  // save and restore keep the head's fill brush from leaking into shapes the caller draws next.
  p.save();
  p.setBrush(p.pen().color());
  p.drawPath(path);
  p.restore();
}

// A dimension line with arrows at both ends and its name in the middle.
void Dimension(QPainter& p, QPointF a, QPointF b, const QString& name, QPointF textOffset) {
  // Both halves start at the midpoint, so the line reads as one segment with heads pointing
  // outward at a and b.
  Arrow(p, (a + b) / 2, a, 5);
  Arrow(p, (a + b) / 2, b, 5);
  const QPointF mid = (a + b) / 2 + textOffset;
  p.drawText(QRectF(mid.x() - 20, mid.y() - 8, 40, 16), Qt::AlignCenter, name);
}

void Label(QPainter& p, QPointF at, const QString& text) {
  // The text is centred in a 60 x 16 box around at.
  p.drawText(QRectF(at.x() - 30, at.y() - 8, 60, 16), Qt::AlignCenter, text);
}

// QPainter arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, inside
// the circle's bounding square: fromDeg 60 and spanDeg 30 become 960 and 480.
void ArcPath(QPainter& p, QPointF centre, qreal radius, qreal fromDeg, qreal spanDeg) {
  p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
            qRound(fromDeg * 16), qRound(spanDeg * 16));
}

// Round caps soften the ends of short strokes such as the arrow shafts and dashes.
QPen Pen(const QColor& c, qreal width = 1.5, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(c, width, style);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// A disk of radius 56 around a hub, a weight W 44 units out at 40 degrees on a dashed radius r,
// and the force F as a thick blue arrow continuing outward along the same 40-degree line from 52
// to 92.
void DrawTrial(QPainter& p) {
  const QPointF c(85, 88);
  p.setPen(Pen(kInk));
  p.drawEllipse(c, 56, 56);
  p.drawEllipse(c, 8, 8);
  const QPointF w = OnCircle(c, 44, 40);
  p.setPen(Pen(kInk, 1, Qt::DashLine));
  p.drawLine(c, w);
  p.setPen(Pen(kInk));
  Label(p, OnCircle(c, 20, 60), "r");
  p.setBrush(kInk);
  p.drawEllipse(w, 6, 6);
  p.setBrush(Qt::NoBrush);
  Label(p, w + QPointF(-14, -10), "W");
  p.setPen(Pen(kResult, 2));
  Arrow(p, OnCircle(c, 52, 40), OnCircle(c, 92, 40), 9);
  Label(p, OnCircle(c, 92, 40) + QPointF(8, 12), "F");
  // The direction of rotation, below the disk.
  p.setPen(Pen(kInk, 1.2));
  // The arc runs from 215 to 275 degrees, under the disk; the short arrow from 271 to 276 degrees
  // puts a head at its end, pointing counter-clockwise.
  ArcPath(p, c, 68, 215, 60);
  Arrow(p, OnCircle(c, 68, 271), OnCircle(c, 68, 276), 6);
  Label(p, OnCircle(c, 72, 240) + QPointF(-14, 4), "rpm");
}

void DrawSplit(QPainter& p) {
  const QPointF c(100, 100);
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  p.drawEllipse(c, 62, 62);
  p.setPen(Pen(kInk));
  p.drawEllipse(c, 3, 3);
  // The effective weight W at 90 degrees; the closer location 30 degrees to
  // its right, the other location 80 degrees from the closer one.
  const qreal eff = 90, first = 60, second = 140;
  p.setPen(Pen(kResult, 2.2));
  Arrow(p, c, OnCircle(c, 60, eff), 8);
  Label(p, OnCircle(c, 72, eff), "W");
  p.setPen(Pen(kInk));
  // For each location the pen switches to dashed for its radius and back to solid for the filled
  // dot and its name, whose brush is cleared afterwards.
  for (auto [deg, name] : {std::pair{first, "W1"}, std::pair{second, "W2"}}) {
    p.setPen(Pen(kInk, 1, Qt::DashLine));
    p.drawLine(c, OnCircle(c, 62, deg));
    p.setPen(Pen(kInk));
    p.setBrush(kInk);
    p.drawEllipse(OnCircle(c, 62, deg), 5, 5);
    p.setBrush(Qt::NoBrush);
    Label(p, OnCircle(c, 78, deg), name);
  }
  p.setPen(Pen(kInk, 1));
  // a1 spans 60 to 90 degrees, from the closer location to W; the a2 arc at radius 22 spans 60 to
  // 140, while its label sits at 115 degrees, midway between W and the other location.
  ArcPath(p, c, 40, first, eff - first);
  Label(p, OnCircle(c, 50, (first + eff) / 2), "a1");
  ArcPath(p, c, 22, first, second - first);
  Label(p, OnCircle(c, 34, (eff + second) / 2), "a2");
}

// Three weights are drawn as arrows from one centre, then the same vectors are chained head to
// tail in dashed grey starting at c, so tip ends at their sum and the blue R from c to tip is the
// resultant.
void DrawResolve(QPainter& p) {
  const QPointF c(70, 110);
  p.setPen(Pen(kInk));
  const struct {
    qreal len, deg;
    const char* name;
  } weights[] = {{55, 10, "1"}, {40, 75, "2"}, {30, 140, "3"}};
  QPointF tip = c;
  for (const auto& w : weights) {
    Arrow(p, c, OnCircle(c, w.len, w.deg), 7);
    Label(p, OnCircle(c, w.len + 10, w.deg), w.name);
  }
  // Head to tail, faint, to show how the weights add up.
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  for (const auto& w : weights) {
    const QPointF next = tip + (OnCircle(c, w.len, w.deg) - c);
    p.drawLine(tip, next);
    tip = next;
  }
  p.setPen(Pen(kResult, 2.5));
  Arrow(p, c, tip, 10);
  Label(p, tip + QPointF(14, -4), "R");
  p.setPen(Pen(kInk, 1));
  // A horizontal line from the centre toward zero degrees, the direction the weight angles count
  // from.
  p.drawLine(c, c + QPointF(120, 0));
}

// A dashed circle of radius 62 with radii at 20 and 100 degrees, the angle between them marked
// with a small arc, the chord C dashed across their ends and the arc A drawn thick in blue.
void DrawChord(QPainter& p) {
  const QPointF c(90, 100);
  const qreal r = 62, a = 20, b = 100;
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  p.drawEllipse(c, r, r);
  p.setPen(Pen(kInk));
  p.drawLine(c, OnCircle(c, r, a));
  p.drawLine(c, OnCircle(c, r, b));
  Label(p, OnCircle(c, r / 2, a) + QPointF(4, 10), "R");
  p.setPen(Pen(kInk, 1));
  ArcPath(p, c, 14, a, b - a);
  // The angle's name sits at 80 degrees, inside the small arc and clear of the 100-degree radius.
  Label(p, OnCircle(c, 22, (a + b) / 2 + 20), QString::fromUtf8("\u03B8"));
  p.setPen(Pen(kInk, 1.6, Qt::DashLine));
  p.drawLine(OnCircle(c, r, a), OnCircle(c, r, b));
  p.setPen(Pen(kInk));
  // The chord's name near its right-hand end, inside the sector.
  const QPointF nearEnd = OnCircle(c, r, a) * 0.7 + OnCircle(c, r, b) * 0.3;
  // Moved 18 percent of the way toward the centre so the letter sits inside the sector rather than
  // on the chord.
  Label(p, nearEnd + (c - nearEnd) * 0.18, "C");
  p.setPen(Pen(kResult, 3));
  ArcPath(p, c, r, a, b - a);
  Label(p, OnCircle(c, r + 12, (a + b) / 2), "A");
}

// V1 and V2 both start at o; the blue V3 runs from V2's tip to V1's tip, which is V1 - V2 as
// vectors, here (90, -80) in canvas units.
void DrawRunout(QPainter& p) {
  const QPointF o(35, 140);
  const QPointF v1 = o + QPointF(130, -95);
  const QPointF v2 = o + QPointF(40, -15);
  p.setPen(Pen(kFaint, 1));
  p.drawLine(o, o + QPointF(150, 0));
  p.drawLine(o, o + QPointF(0, -120));
  p.setPen(Pen(kInk));
  Arrow(p, o, v1, 8);
  Label(p, (o + v1) / 2 + QPointF(-16, -6), "V1");
  p.setPen(Pen(kInk, 1.5, Qt::DashLine));
  Arrow(p, o, v2, 7);
  p.setPen(Pen(kInk));
  Label(p, (o + v2) / 2 + QPointF(4, 12), "V2");
  p.setPen(Pen(kResult, 2.5));
  Arrow(p, v2, v1, 10);
  Label(p, (v2 + v1) / 2 + QPointF(18, 6), "V3");
}

// A sector of radius 95 from 55 to 125 degrees, its centre marked, the strip L drawn along the arc
// and the point E where its effective weight acts.
void DrawArc(QPainter& p) {
  const QPointF c(100, 140);
  const qreal r = 95, a = 55, b = 125;
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  p.drawLine(c, OnCircle(c, r, a));
  p.drawLine(c, OnCircle(c, r, b));
  p.drawLine(OnCircle(c, r, a), OnCircle(c, r, b));
  p.setPen(Pen(kInk));
  p.drawEllipse(c, 3, 3);
  Label(p, OnCircle(c, 55, a) + QPointF(12, 4), "R");
  p.setPen(Pen(kInk, 1));
  ArcPath(p, c, 22, a, b - a);
  Label(p, OnCircle(c, 32, 90), QString::fromUtf8("\u03B8"));
  // The strip, drawn thick along the arc.
  p.setPen(Pen(kInk, 7));
  // A thick ink arc with a thinner light grey arc over it, one degree shorter at each end, so the
  // strip shows as a pale band with a dark outline.
  ArcPath(p, c, r, a, b - a);
  p.setPen(Pen(QColor(220, 220, 220), 4));
  ArcPath(p, c, r, a + 1, b - a - 2);
  p.setPen(Pen(kInk));
  Label(p, OnCircle(c, r + 14, b - 6), "L");
  // Its effective weight acts at the chord's middle.
  const QPointF e = (OnCircle(c, r, a) + OnCircle(c, r, b)) / 2;
  p.setPen(Pen(kResult, 2));
  p.setBrush(kResult);
  p.drawEllipse(e, 5, 5);
  p.setBrush(Qt::NoBrush);
  Label(p, e + QPointF(0, 14), "E");
}

// A shaft of two lines resting on two bearing triangles at x 40 and 160, the rotor M across it, a
// blue unbalance dot U on the rotor and a rotation mark.
void DrawTolerance(QPainter& p) {
  p.setPen(Pen(kInk));
  p.drawLine(QPointF(15, 100), QPointF(185, 100));
  p.drawLine(QPointF(15, 106), QPointF(185, 106));
  p.drawRect(QRectF(82, 45, 36, 116));
  Label(p, {100, 130}, "M");
  for (qreal x : {40.0, 160.0}) {
    QPolygonF bearing;
    bearing << QPointF(x, 108) << QPointF(x - 12, 130) << QPointF(x + 12, 130);
    p.drawPolygon(bearing);
    p.drawLine(QPointF(x - 18, 130), QPointF(x + 18, 130));
  }
  p.setPen(Pen(kResult, 2));
  p.setBrush(kResult);
  p.drawEllipse(QPointF(100, 55), 6, 6);
  p.setBrush(Qt::NoBrush);
  Label(p, {128, 50}, "U");
  p.setPen(Pen(kInk, 1.2));
  // A 280-degree arc starting at 30 degrees in a 30 x 20 box, with a short arrow near (179, 67)
  // giving the sense of rotation.
  p.drawArc(QRectF(150, 60, 30, 20), 30 * 16, 280 * 16);
  Arrow(p, QPointF(176, 64), QPointF(179, 67), 6);
  Label(p, {165, 48}, "rpm");
}

// An oblique view of a bar: the front rectangle, with the top and right faces made by shifting its
// edges by d.
void DrawFlat(QPainter& p) {
  const QPointF d(28, -22);  // depth direction of the oblique view
  const QRectF front(38, 85, 115, 38);
  p.setPen(Pen(kInk));
  p.drawRect(front);
  QPolygonF top;
  top << front.topLeft() << front.topLeft() + d << front.topRight() + d << front.topRight();
  p.drawPolygon(top);
  QPolygonF side;
  side << front.topRight() << front.topRight() + d << front.bottomRight() + d
       << front.bottomRight();
  p.drawPolygon(side);
  p.setPen(Pen(kResult, 1.2));
  Dimension(p, front.bottomLeft() + QPointF(0, 14), front.bottomRight() + QPointF(0, 14), "L",
            {0, 10});
  Dimension(p, front.topLeft() + QPointF(-12, 0), front.bottomLeft() + QPointF(-12, 0), "H",
            {-8, 0});
  // W is measured along the depth direction d from the front's bottom-right corner, shifted 10 to
  // the right.
  Dimension(p, front.bottomRight() + QPointF(10, 0), front.bottomRight() + d + QPointF(10, 0), "W",
            {12, 6});
}

// A cylinder lying on its side: the near end is a whole ellipse, the far end shows its right half
// solid and its hidden left half dashed.
void DrawRound(QPainter& p) {
  const qreal y = 95, ry = 30, rx = 11, left = 40, right = 160;
  p.setPen(Pen(kInk));
  p.drawLine(QPointF(left, y - ry), QPointF(right, y - ry));
  p.drawLine(QPointF(left, y + ry), QPointF(right, y + ry));
  p.drawEllipse(QPointF(left, y), rx, ry);
  // From -90 to +90 degrees counter-clockwise through three o'clock, the right half of the far
  // end.
  p.drawArc(QRectF(right - rx, y - ry, 2 * rx, 2 * ry), -90 * 16, 180 * 16);
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  p.drawArc(QRectF(right - rx, y - ry, 2 * rx, 2 * ry), 90 * 16, 180 * 16);
  p.setPen(Pen(kResult, 1.2));
  Dimension(p, QPointF(left - 22, y - ry), QPointF(left - 22, y + ry), "D", {-10, 0});
  Dimension(p, QPointF(left, y + ry + 16), QPointF(right, y + ry + 16), "L", {0, 10});
}

void DrawDrill(QPainter& p) {
  const qreal top = 45, x0 = 78, x1 = 122, bottom = 115;
  // The point below the straight wall: 115 + 22 x 0.6009, about 128.2, for half the 44-unit hole
  // width.
  const qreal tip = bottom + (x1 - x0) / 2 * 0.6009;
  // The part, cut through the hole, with hatching.
  QPainterPath part;
  part.addRect(QRectF(20, top, 160, 105));
  QPainterPath hole;
  hole.moveTo(x0, top);
  hole.lineTo(x0, bottom);
  hole.lineTo((x0 + x1) / 2, tip);
  hole.lineTo(x1, bottom);
  hole.lineTo(x1, top);
  hole.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(kFaint, Qt::BDiagPattern));
  // Only the part less the hole is hatched, so the hole stays blank; outlines are then drawn over
  // it in ink.
  p.drawPath(part.subtracted(hole));
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk));
  p.drawRect(QRectF(20, top, 160, 105));
  p.drawPath(hole);
  p.setPen(Pen(kResult, 1.2));
  Dimension(p, QPointF(x0, top - 14), QPointF(x1, top - 14), "D", {0, -10});
  Dimension(p, QPointF(x1 + 26, top), QPointF(x1 + 26, tip), "L", {10, 0});
  p.setPen(Pen(kFaint, 1, Qt::DashLine));
  // A dashed extension out to the L dimension marks the depth of the point.
  p.drawLine(QPointF(x1 + 2, tip), QPointF(x1 + 30, tip));
  p.setPen(Pen(kInk));
  Label(p, QPointF((x0 + x1) / 2, tip + 14), QString::fromUtf8("118\u00B0"));
}

}  // namespace

// Fixed at the 300 x 255 hint, so paintEvent's scale comes to 1.5 on both axes.
ToolkitPicture::ToolkitPicture(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setFixedSize(sizeHint());
}

void ToolkitPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  p.setPen(Pen(kFaint, 1));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The smaller ratio keeps the 200 x 170 aspect and the translation centres the spare band; at
  // 300 x 255 both ratios are 1.5 and the offset is zero.
  const qreal scale = qMin(width() / kWidth, height() / kHeight);
  p.translate((width() - kWidth * scale) / 2, (height() - kHeight * scale) / 2);
  p.scale(scale, scale);
  // The font is in canvas units like the strokes, so at scale 1.5 the 9-point labels draw half
  // again as large.
  QFont font = p.font();
  font.setPointSizeF(9);
  font.setItalic(true);
  p.setFont(font);
  switch (kind_) {
    case Trial:
      DrawTrial(p);
      break;
    case Split:
      DrawSplit(p);
      break;
    case Resolve:
      DrawResolve(p);
      break;
    case Chord:
      DrawChord(p);
      break;
    case Runout:
      DrawRunout(p);
      break;
    case Arc:
      DrawArc(p);
      break;
    case Tolerance:
      DrawTolerance(p);
      break;
    case Flat:
      DrawFlat(p);
      break;
    case Round:
      DrawRound(p);
      break;
    case Drill:
      DrawDrill(p);
      break;
  }
}

}  // namespace orvella
