#include "weights/ui/PolarPlot.h"

#include <qcustomplot.h>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "weights/ui/WeightsUi.h"

namespace orvella {

namespace {

Qt::Alignment AlignmentFor(LabelPlacement p) {
  // The label's anchor is the tip: a label to the right of the tip is
  // aligned on its left edge, one above the tip on its bottom edge.
  return (p.right ? Qt::AlignLeft : Qt::AlignRight) | (p.above ? Qt::AlignBottom : Qt::AlignTop);
}

Qt::Alignment InwardAlignment(PlotPoint at) {
  const double band = 1e-4;
  const Qt::Alignment h = at.x > band    ? Qt::AlignRight
                          : at.x < -band ? Qt::AlignLeft
                                         : Qt::AlignHCenter;
  const Qt::Alignment v = at.y > band    ? Qt::AlignTop
                          : at.y < -band ? Qt::AlignBottom
                                         : Qt::AlignVCenter;
  return h | v;
}

// `side`: pixels between the anchor and the text; an arrow's label needs
// more than a frame label to stay clear of the arrowhead at its anchor.
QCPItemText* AddText(QCustomPlot* plot, PlotPoint at, const std::string& text, Qt::Alignment align,
                     const QColor& colour, bool bold, int side = 3) {
  auto* item = new QCPItemText(plot);
  item->position->setCoords(at.x, at.y);
  item->setPositionAlignment(align);
  item->setText(QString::fromStdString(text));
  item->setColor(colour);
  QFont font = plot->font();
  font.setBold(bold);
  item->setFont(font);
  item->setClipToAxisRect(false);
  item->setPadding(QMargins(side, 2, side, 2));
  return item;
}

}  // namespace

PolarPlot::PolarPlot(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    axis->setRange(-kPlotRadius, kPlotRadius);
    axis->setTickLabels(false);
    axis->setTicks(false);
    axis->setBasePen(Qt::NoPen);
    axis->grid()->setZeroLinePen(Qt::NoPen);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(kPlotRadius / 2);
    axis->setTicker(ticker);
  }
  plot_->axisRect()->setAutoMargins(QCP::msNone);
  plot_->axisRect()->setMargins(QMargins(4, 4, 4, 4));
  colours_ = {palette().color(QPalette::Window), Qt::white, QColor(0, 255, 255), Qt::black};
  Redraw();
}

PolarPlot::~PolarPlot() = default;

void PolarPlot::SetColours(const PolarPlotColours& colours) {
  colours_ = colours;
  Redraw();
}

void PolarPlot::SetFrame(const PolarFrame& frame) {
  frame_ = frame;
  Redraw();
}

void PolarPlot::SetArrows(const std::vector<PlotArrow>& arrows,
                          const std::vector<QColor>& colours) {
  arrows_ = arrows;
  arrowColours_ = colours;
  Redraw();
}

QStringList PolarPlot::labelTexts() const {
  QStringList texts;
  for (int i = 0; i < plot_->itemCount(); ++i)
    if (auto* t = qobject_cast<QCPItemText*>(plot_->item(i))) texts << t->text();
  return texts;
}

namespace {

QRect TextRect(const QCPItemText* t) {
  return QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).toAlignedRect();
}

}  // namespace

void PolarPlot::SeparateLabels() {
  if (arrowTexts_.empty() || plot_->width() < 2) return;
  std::vector<QRect> taken;
  for (const auto* t : frameTexts_) taken.push_back(TextRect(t));
  const QRect inside = plot_->rect();
  bool moved = false;
  for (std::size_t i = 0; i < arrowTexts_.size(); ++i) {
    QCPItemText* t = arrowTexts_[i];
    const PlotArrow& a = arrows_[i];
    const LabelPlacement p = a.placement;
    // At the tip on the planned side first, then the other sides; then
    // further down the arrow, where no frame label is.
    const LabelPlacement sides[] = {
        p, {p.right, !p.above}, {!p.right, p.above}, {!p.right, !p.above}};
    bool placed = false;
    for (double along : {1.0, 0.7, 0.45}) {
      for (const auto& side : sides) {
        t->position->setCoords(along * a.tip.x, along * a.tip.y);
        t->setPositionAlignment(AlignmentFor(side));
        const QRect r = TextRect(t);
        placed =
            inside.contains(r) && std::none_of(taken.begin(), taken.end(),
                                               [&](const QRect& o) { return o.intersects(r); });
        if (placed) {
          moved = moved || along != 1.0 || !(side.right == p.right && side.above == p.above);
          break;
        }
      }
      if (placed) break;
    }
    if (!placed) {
      t->position->setCoords(a.tip.x, a.tip.y);
      t->setPositionAlignment(AlignmentFor(p));
    }
    taken.push_back(TextRect(t));
  }
  if (moved) plot_->replot();
}

std::vector<PolarPlot::DrawnLabel> PolarPlot::labels() const {
  std::vector<DrawnLabel> out;
  for (int i = 0; i < plot_->itemCount(); ++i)
    if (auto* t = qobject_cast<QCPItemText*>(plot_->item(i))) {
      const QRectF r(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition());
      out.push_back({t->text(), r.toAlignedRect().translated(plot_->pos()), t->color()});
    }
  return out;
}

int PolarPlot::NeededSide() const {
  // A label runs from its anchor towards the vertical axis or, near that
  // axis, away from it: it needs most of the radius for its width. A label
  // under an arrow's tip at 0.75 R must clear the tach label hanging from
  // 0.9 R: the height of a label within 0.15 R.
  QFont bold = plot_->font();
  bold.setBold(true);
  const QFontMetrics plain(plot_->font()), strong(bold);
  int widest = 0;
  for (const auto& label : frame_.labels)
    widest = std::max(widest, strong.horizontalAdvance(QString::fromStdString(label.text)));
  for (const auto& arrow : arrows_)
    widest = std::max(widest, plain.horizontalAdvance(QString::fromStdString(arrow.label)));
  const int padding = 6, margins = 8;
  const double height = std::max(plain.height(), strong.height()) + 4;
  const double radius = std::max((widest + padding) / 0.8, height / 0.14);
  return margins + static_cast<int>(std::ceil(2 * radius));
}

QSize PolarPlot::minimumSizeHint() const {
  const int side = NeededSide();
  return {side, side};
}

QSize PolarPlot::sizeHint() const {
  return minimumSizeHint();
}

void PolarPlot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The plot is the largest square that fits, centred, so circles stay round.
  const int side = std::min(width(), height());
  plot_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
  // A hidden plot gets its own resize event only when shown; the labels are
  // placed by its layout now.
  plot_->setViewport(plot_->rect());
  plot_->replot();
  SeparateLabels();
}

void PolarPlot::Redraw() {
  plot_->clearItems();
  plot_->clearGraphs();
  frameTexts_.clear();
  arrowTexts_.clear();
  plot_->setBackground(colours_.border);
  plot_->axisRect()->setBackground(colours_.background);
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis})
    axis->grid()->setPen(QPen(colours_.grid, 0, Qt::DotLine));

  // The circle the arrows end on, and the rotation arrow.
  auto* circle = new QCPItemEllipse(plot_);
  circle->topLeft->setCoords(-0.75 * kPlotRadius, 0.75 * kPlotRadius);
  circle->bottomRight->setCoords(0.75 * kPlotRadius, -0.75 * kPlotRadius);
  circle->setPen(QPen(colours_.grid, 1));

  auto* arc = new QCPCurve(plot_->xAxis, plot_->yAxis);
  QVector<QCPCurveData> points;
  int t = 0;
  for (const auto& p : frame_.rotationArc) points.append(QCPCurveData(t++, p.x, p.y));
  // From the arc's end out to one barb, back to the end and on to the other.
  if (!frame_.rotationArc.empty())
    for (const auto& p : frame_.arrowHead) points.append(QCPCurveData(t++, p.x, p.y));
  arc->data()->set(points, true);
  arc->setPen(QPen(colours_.text, 2));

  for (const auto& label : frame_.labels) {
    if (label.text.empty()) continue;
    // Frame labels lie inside their anchor, clear of the rotation arrow.
    frameTexts_.push_back(
        AddText(plot_, label.at, label.text, InwardAlignment(label.at), colours_.text, true));
  }

  for (std::size_t i = 0; i < arrows_.size(); ++i) {
    const QColor colour = arrowColours_.empty()      ? colours_.text
                          : i < arrowColours_.size() ? arrowColours_[i]
                                                     : arrowColours_.back();
    auto* line = new QCPItemLine(plot_);
    line->start->setCoords(0, 0);
    line->end->setCoords(arrows_[i].tip.x, arrows_[i].tip.y);
    line->setPen(QPen(colour, 2));
    line->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 10, 12));
    arrowTexts_.push_back(AddText(plot_, arrows_[i].tip, arrows_[i].label,
                                  AlignmentFor(arrows_[i].placement),
                                  ReadableOn(colour, colours_.background), false, 9));
  }
  plot_->replot();
  SeparateLabels();
  updateGeometry();
}

}  // namespace orvella
