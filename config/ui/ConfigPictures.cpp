#include "config/ui/ConfigPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableWidgetItem>
#include <cmath>

namespace orvella {

namespace {

// A filled arrowhead at tip pointing along the angle (radians, y down).
void Arrowhead(QPainter& p, QPointF tip, double angle, double size) {
  const QPointF back(std::cos(angle) * size, std::sin(angle) * size);
  const QPointF side(-std::sin(angle) * size * 0.55, std::cos(angle) * size * 0.55);
  QPolygonF head;
  head << tip << tip - back + side << tip - back - side;
  p.drawPolygon(head);
}

void DrawCheck(QPainter& p, QPointF c, bool on) {
  const QRectF box(c.x() - 6, c.y() - 6, 12, 12);
  p.setBrush(Qt::white);
  p.drawRect(box);
  if (!on) return;
  QPen pen = p.pen();
  pen.setWidthF(2.2);
  p.setPen(pen);
  QPolygonF tick;
  tick << QPointF(c.x() - 3.8, c.y() + 0.2) << QPointF(c.x() - 1, c.y() + 3.2)
       << QPointF(c.x() + 4, c.y() - 3.6);
  p.drawPolyline(tick);
}

// A circle of arrows turning clockwise or counter-clockwise, with its label.
void DrawRotation(QPainter& p, QPointF c, bool clockwise) {
  const double r = 6.5;
  const QPointF centre(c.x() - 11, c.y());
  const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  p.setBrush(Qt::NoBrush);
  // Qt angles run counter-clockwise from 3 o'clock; the arc leaves a gap at
  // the top and ends at the gap's far side, where the arrowhead points on.
  const int start = clockwise ? 45 : 135;
  const int span = clockwise ? -250 : 250;
  p.drawArc(circle, start * 16, span * 16);
  const double a = (start + span) * M_PI / 180.0;
  const QPointF end(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
  // Travel direction at the end of the arc (screen coordinates, y down).
  const double travel =
      clockwise ? std::atan2(std::cos(a), std::sin(a)) : std::atan2(-std::cos(a), -std::sin(a));
  p.setBrush(p.pen().color());
  Arrowhead(p, end + QPointF(std::cos(travel), std::sin(travel)) * 3.5, travel, 4.5);
  QFont f = p.font();
  f.setPointSizeF(7.5);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(centre.x() + r + 4, c.y() - 8, 28, 16), Qt::AlignLeft | Qt::AlignVCenter,
             clockwise ? "CW" : "CCW");
}

// A trigger edge: a level, the edge with an arrow along it, the other level.
void DrawSlope(QPainter& p, QPointF c, bool rising) {
  const double lowY = c.y() + 6, highY = c.y() - 6;
  const double x0 = c.x() - 15, x1 = c.x() - 4, x2 = c.x() + 4, x3 = c.x() + 15;
  const double y0 = rising ? lowY : highY, y3 = rising ? highY : lowY;
  QPolygonF line;
  line << QPointF(x0, y0) << QPointF(x1, y0) << QPointF(x2, y3) << QPointF(x3, y3);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(line);
  p.setBrush(p.pen().color());
  const QPointF mid((x1 + x2) / 2, c.y());
  const double along = std::atan2(y3 - y0, x2 - x1);
  Arrowhead(p, mid + QPointF(std::cos(along), std::sin(along)) * 3, along, 4.5);
}

}  // namespace

void DrawCellPicture(QPainter& p, const QRect& cell, CellPicture picture, const QColor& ink) {
  if (picture == CellPicture::None) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(ink);
  pen.setWidthF(1.4);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  const QPointF c = QRectF(cell).center();
  switch (picture) {
    case CellPicture::CheckOff:
      DrawCheck(p, c, false);
      break;
    case CellPicture::CheckOn:
      DrawCheck(p, c, true);
      break;
    case CellPicture::Clockwise:
      DrawRotation(p, c, true);
      break;
    case CellPicture::CounterClockwise:
      DrawRotation(p, c, false);
      break;
    case CellPicture::Rising:
      DrawSlope(p, c, true);
      break;
    case CellPicture::Falling:
      DrawSlope(p, c, false);
      break;
    default:
      break;
  }
  p.restore();
}

void SetCellPicture(QTableWidgetItem* item, CellPicture picture) {
  item->setData(kPictureRole, static_cast<int>(picture));
}

void PictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const auto picture = static_cast<CellPicture>(index.data(kPictureRole).toInt());
  const bool selected = option.state & QStyle::State_Selected;
  DrawCellPicture(
      *painter, option.rect, picture,
      selected ? option.palette.highlightedText().color() : option.palette.text().color());
}

}  // namespace orvella
