/*
 * Helpers shared by the trial weights and solution windows. They build read-only grids whose row 0
 * and column 0 act as shaded headers, and size each column to its texts. They convert window
 * rectangles between twips and pixels, and pick black or white text by the contrast-ratio formula.
 * StoredColour turns the display preferences into palette and plot colours.
 */
#include "weights/ui/WeightsUi.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "weights/ui/StoredColour.h"

namespace orvella {

namespace {

// The width a text needs on at most two lines, broken at the blank nearest
// its middle (names are padded with blanks: those take no room).
int TwoLineWidth(const QFontMetrics& fm, const QString& text) {
  // Trimming first means the padding blanks at either end are never tried as break points.
  const QString t = text.trimmed();
  int best = fm.horizontalAdvance(t);
  // Each inner blank is a candidate break, and the narrower of the two halves' maximum widths
  // wins. For example, "Outboard Brg" becomes the width of "Outboard", because that is wider than
  // "Brg" and narrower than the whole text.
  for (int i = 0; i < t.size(); ++i) {
    if (t.at(i) != ' ') continue;
    const int w = std::max(fm.horizontalAdvance(t.left(i).trimmed()),
                           fm.horizontalAdvance(t.mid(i + 1).trimmed()));
    best = std::min(best, w);
  }
  return best;
}

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    // This is the sRGB linearisation of one channel in the 0..1 range that redF and the others
    // return: small values are linear, the rest follow the 2.4 power curve.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio runs from 1 (equal colours) to 21 (black on white: (1 + 0.05) / (0 + 0.05)),
  // whichever argument is the lighter one.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor ContrastingText(const QColor& background) {
  // A tie goes to black.
  return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
             ? QColor(Qt::black)
             : QColor(Qt::white);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
  // A ratio of 3 is the threshold; for instance, a trace colour too close to a dark plot
  // background falls back to white or black.
  return ContrastRatio(colour, background) >= 3 ? colour : ContrastingText(background);
}

void PrepareFixedGrid(QTableWidget* grid) {
  // The grid draws its own header cells in row 0 and column 0, so Qt's headers are hidden and the
  // cells are not editable in place.
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setTextElideMode(Qt::ElideNone);
  grid->setWordWrap(true);
  QPalette p = grid->palette();
  // The cell base is white whatever the window palette is, matching the white cells FillFixedGrid
  // paints.
  p.setColor(QPalette::Base, Qt::white);
  grid->setPalette(p);
}

void FillFixedGrid(QTableWidget* grid, const std::vector<std::vector<std::string>>& texts,
                   const std::vector<int>& columnTwips) {
  const int rows = static_cast<int>(texts.size());
  const int columns = static_cast<int>(columnTwips.size());
  grid->setRowCount(rows);
  grid->setColumnCount(columns);
  // Columns keep their designed width in twips, or more where a text
  // would not fit on two lines in this desktop's font.
  const QFontMetrics fm(grid->font());
  int total = 0;
  for (int c = 0; c < columns; ++c) {
    // The designed width in twips becomes pixels, e.g. 900 twips gives 60 pixels; a cell text
    // wider than that on two lines widens the column, with 12 pixels of padding.
    int width = columnTwips[static_cast<std::size_t>(c)] / kTwipsPerPixel;
    for (const auto& row : texts)
      if (c < static_cast<int>(row.size()))
        width = std::max(
            width, TwoLineWidth(fm, QString::fromStdString(row[static_cast<std::size_t>(c)])) + 12);
    grid->setColumnWidth(c, width);
    total += width;
  }
  // Wide enough for every column beside a vertical scroll bar.
  grid->setMinimumWidth(total + grid->verticalScrollBar()->sizeHint().width() +
                        2 * grid->frameWidth());
  const QColor fixed = grid->palette().color(QPalette::Button);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      QTableWidgetItem* item = grid->item(r, c);
      // Existing items are reused; only cells without one get a new item, which the table then
      // owns.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        grid->setItem(r, c, item);
      }
      const auto& row = texts[static_cast<std::size_t>(r)];
      // A row shorter than the column count leaves its remaining cells empty.
      item->setText(c < static_cast<int>(row.size())
                        ? QString::fromStdString(row[static_cast<std::size_t>(c)])
                        : QString());
      item->setTextAlignment(Qt::AlignCenter);
      // Header cells take the palette's button colour and can be neither selected nor edited; the
      // other cells are white and selectable.
      const bool isFixed = r == 0 || c == 0;
      item->setBackground(isFixed ? fixed : QColor(Qt::white));
      item->setFlags(isFixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
  }
}

void PlaceWindow(QWidget* window, const WindowRect& stored, const WindowRect& fallback) {
  // A stored value below 1, such as 0 for a window never placed, takes the fallback's value;
  // either is divided by 15, so 6100 twips opens at 406 pixels.
  auto pick = [](Long value, Long other) { return (value < 1 ? other : value) / kTwipsPerPixel; };
  window->resize(pick(stored.Width, fallback.Width), pick(stored.Height, fallback.Height));
  window->move(pick(stored.Left, fallback.Left), pick(stored.Top, fallback.Top));
}

WindowRect WeightsWindowFallback(const WindowRect& vibDataFrame) {
  return {6100, 5000, vibDataFrame.Top, vibDataFrame.Left};
}

void GrowToContents(QWidget* window) {
  // Each dimension is the larger of the current size and the minimum size hint, so the window only
  // ever grows here.
  window->resize(window->size().expandedTo(window->minimumSizeHint()));
}

void StoreWindowRect(const QWidget* window, WindowRect& rect) {
  // This converts pixels back to twips, the inverse of PlaceWindow's division, so a stored
  // rectangle reopens at the same pixel size.
  rect.Height = window->height() * kTwipsPerPixel;
  rect.Width = window->width() * kTwipsPerPixel;
  rect.Top = window->y() * kTwipsPerPixel;
  rect.Left = window->x() * kTwipsPerPixel;
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, colour);
  p.setColor(QPalette::WindowText, ContrastingText(colour));
  widget->setPalette(p);
  // Without auto-fill a plain QWidget does not paint its Window colour.
  widget->setAutoFillBackground(true);
}

PolarPlotColours PlotColours(const Project& m) {
  const auto& d = m.DisplayPrefs;
  const QColor background = StoredColour(d.BackgroundColor);
  // The plot text is black or white, whichever contrasts more with the plot background, not a
  // stored preference.
  return {StoredColour(d.BorderColor), background, StoredColour(d.GridColor),
          ContrastingText(background)};
}

}  // namespace orvella
