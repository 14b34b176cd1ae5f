// The line drawings of the configuration grids: the IEPE check box, the
// rotation arrows (CW, CCW) and the trigger slopes (rising, falling), drawn
// centred in a cell by a delegate that reads the picture from the item.
#pragma once

#include <QStyledItemDelegate>

#include "config/core/ConfigSession.h"

class QPainter;
class QTableWidgetItem;

namespace orvella {

// The item role that holds a CellPicture (as int).
constexpr int kPictureRole = Qt::UserRole + 1;

void DrawCellPicture(QPainter& p, const QRect& cell, CellPicture picture, const QColor& ink);
void SetCellPicture(QTableWidgetItem* item, CellPicture picture);

class PictureDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace orvella
