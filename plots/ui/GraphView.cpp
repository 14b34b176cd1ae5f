/*
 * A widget around one QCustomPlot that the plot windows drive by 1-based index: traces (graphs, or
 * curves for the line-and-points style), cursors (a vertical line with a circle marker) and labels
 * that flip to stay inside the plot area. A square view keeps its plot area square through equal
 * margin sums, a centred square child and EqualSpans on the ranges it sets or the user zooms. The
 * owner picks the interaction mode with SetTrackMode. eventFilter reports keys and mouse events as
 * signals in axis units, handles the Ctrl+Alt click zoom and cursor grabbing itself, and leaves
 * rectangle zoom and panning to QCustomPlot, whose range changes then emit RangesChanged. Pixels
 * of this widget differ from the plot's by plot->pos().
 */
#include "plots/ui/GraphView.h"

#include <qcustomplot.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace orvella::plots {

namespace {

// Values outside 0..8, and kAlignCenter itself, draw centred.
Qt::Alignment QtAlignment(int alignment) {
  switch (alignment) {
    case plotcore::kAlignLeft:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case plotcore::kAlignRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case plotcore::kAlignTopLeft:
      return Qt::AlignLeft | Qt::AlignTop;
    case plotcore::kAlignTopRight:
      return Qt::AlignRight | Qt::AlignTop;
    case plotcore::kAlignTopCenter:
      return Qt::AlignHCenter | Qt::AlignTop;
    case plotcore::kAlignBottomLeft:
      return Qt::AlignLeft | Qt::AlignBottom;
    case plotcore::kAlignBottomRight:
      return Qt::AlignRight | Qt::AlignBottom;
    case plotcore::kAlignBottomCenter:
      return Qt::AlignHCenter | Qt::AlignBottom;
    default:
      return Qt::AlignCenter;
  }
}

// The inverse, found by search; an unknown combination reads as centre. InsideText restores its
// alignment after drawing, so this sees the one that was set.
int AlignmentOf(Qt::Alignment a) {
  for (int k = 0; k <= 8; ++k)
    if (QtAlignment(k) == a) return k;
  return plotcore::kAlignCenter;
}

int ModifierMask(Qt::KeyboardModifiers m) {
  int mask = 0;
  if (m & Qt::ShiftModifier) mask |= plotcore::kShift;
  if (m & Qt::ControlModifier) mask |= plotcore::kCtrl;
  if (m & Qt::AltModifier) mask |= plotcore::kAlt;
  return mask;
}

// A label that stays readable: when its text would run out of the plot area
// it is drawn on the other side of its anchor, and it can have a background.
class InsideText : public QCPItemText {
 public:
  explicit InsideText(QCustomPlot* plot) : QCPItemText(plot) {}

 protected:
  void draw(QCPPainter* painter) override {
    const Qt::Alignment wanted = positionAlignment();
    const QPointF at = position->pixelPosition();
    const QRect area = clipRect();
    const QMargins pad = padding();
    // The text's pixel size plus padding decides the flip, as width and height do in TextBoxAt: a
    // side the alignment names that would pass the clip rectangle turns to the other side of the
    // anchor.
    QSize size = QFontMetrics(mainFont()).size(0, text());
    size += QSize(pad.left() + pad.right(), pad.top() + pad.bottom());
    Qt::Alignment shown = wanted;
    if ((wanted & Qt::AlignLeft) && at.x() + size.width() > area.right())
      shown = (shown & ~Qt::AlignLeft) | Qt::AlignRight;
    else if ((wanted & Qt::AlignRight) && at.x() - size.width() < area.left())
      shown = (shown & ~Qt::AlignRight) | Qt::AlignLeft;
    if ((wanted & Qt::AlignTop) && at.y() + size.height() > area.bottom())
      shown = (shown & ~Qt::AlignTop) | Qt::AlignBottom;
    else if ((wanted & Qt::AlignBottom) && at.y() - size.height() < area.top())
      shown = (shown & ~Qt::AlignBottom) | Qt::AlignTop;
    // The flipped alignment holds for this draw only; restoring the wanted one keeps
    // positionAlignment() and Label() reporting what was set, and each draw starts from it again.
    setPositionAlignment(shown);
    QCPItemText::draw(painter);
    setPositionAlignment(wanted);
  }
};

// Margins of a square plot: the same on every side so the plot area stays
// square inside a square widget.
constexpr int kSquareMargin = 46;

}  // namespace

// traces holds QCPGraph or QCPCurve objects, all of one kind as curves says, and the casts below
// follow that flag. graphData and curveData are buffers reused across calls. equalising is true
// while a range handler re-squares the axes, so the rangeChanged fired by its own SetAxes does not
// re-enter.
struct GraphView::Impl {
  QCustomPlot* plot = nullptr;
  bool curves = false;
  std::vector<QCPAbstractPlottable*> traces;
  std::vector<QCPItemStraightLine*> cursorLines;
  std::vector<QCPItemTracer*> cursorMarks;
  std::vector<QCPItemText*> labels;  // InsideText
  QVector<QCPGraphData> graphData;
  QVector<QCPCurveData> curveData;
  bool equalising = false;
};

GraphView::GraphView(QWidget* parent, bool square)
    : QWidget(parent), d_(std::make_unique<Impl>()), square_(square) {
  auto* plot = new QCustomPlot(this);
  d_->plot = plot;
  plot->setFocusPolicy(Qt::StrongFocus);
  plot->setMouseTracking(true);
  // Key and mouse events of the plot pass through eventFilter first, and the focus proxy hands
  // this widget's focus to the plot so the keys reach it.
  plot->installEventFilter(this);
  setFocusProxy(plot);
  // A right click on the plot is this widget's, so the owner's pop-up menu
  // (contextMenuPolicy CustomContextMenu) opens over every part of the graph.
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint& at) {
    // Forwarded only while this widget asks for custom menus, at the point mapped into this
    // widget.
    if (contextMenuPolicy() == Qt::CustomContextMenu)
      emit customContextMenuRequested(plot->mapTo(this, at));
  });
  plot->setNoAntialiasingOnDrag(true);
  plot->setPlottingHint(QCP::phCacheLabels, true);
  plot->setSelectionRectMode(QCP::srmNone);
  // The mirror axes close the plot area into a box.
  plot->axisRect()->setupFullAxesBox(true);
  plot->xAxis2->setTickLabels(false);
  plot->yAxis2->setTickLabels(false);
  plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  if (square_) {
    plot->axisRect()->setAutoMargins(QCP::msNone);
    // Left 46 plus right 23 equals top 23 plus bottom 46, so a square plot gives a square axis
    // rect.
    plot->axisRect()->setMargins(
        QMargins(kSquareMargin, kSquareMargin / 2, kSquareMargin / 2, kSquareMargin));
  }
  connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    // Only changes made in a zoom or pan mode are reported; in None or cursor-drag mode, SetAxes
    // included, nothing is emitted. A square plot is first re-squared from its current axes.
    if (trackMode_ == plotcore::kTrackZoomPoint || trackMode_ == plotcore::kTrackZoomRect ||
        trackMode_ == plotcore::kTrackPan) {
      if (square_ && !d_->equalising) {
        d_->equalising = true;
        SetAxes(plotcore::EqualSpans(Axes()));
        d_->equalising = false;
      }
      emit RangesChanged();
    }
  });
  connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    // Y changes are reported in pan and rectangle zoom only.
    if (trackMode_ == plotcore::kTrackPan || trackMode_ == plotcore::kTrackZoomRect) {
      if (square_ && !d_->equalising) {
        d_->equalising = true;
        SetAxes(plotcore::EqualSpans(Axes()));
        d_->equalising = false;
      }
      emit RangesChanged();
    }
  });
  connect(plot, &QCustomPlot::afterLayout, this, &GraphView::LaidOut);
  setMinimumSize(120, 120);
}

GraphView::~GraphView() = default;

void GraphView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!square_) {
    d_->plot->setGeometry(rect());
    return;
  }
  // The plot area is square when the widget is square, since the margins
  // add up to the same width and height.
  const int side = std::min(width(), height());
  // Example: a 500 x 300 widget gets a 300-pixel plot at (100, 0).
  d_->plot->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

// ------------------------------------------------------------ axes

void GraphView::SetAxes(const plotcore::Axes& a) {
  // The mirror axes copy whatever the primary axes ended with, so they stay in step even when a
  // range was refused.
  plotcore::Axes shown = square_ ? plotcore::EqualSpans(a) : a;
  // QCustomPlot refuses an empty range; the axis then keeps the one it had.
  d_->plot->xAxis->setRange(shown.x.min, shown.x.max);
  d_->plot->yAxis->setRange(shown.y.min, shown.y.max);
  d_->plot->xAxis2->setRange(d_->plot->xAxis->range());
  d_->plot->yAxis2->setRange(d_->plot->yAxis->range());
}

plotcore::Axes GraphView::Axes() const {
  const QCPRange x = d_->plot->xAxis->range(), y = d_->plot->yAxis->range();
  return {{x.lower, x.upper}, {y.lower, y.upper}};
}

void GraphView::SetLogY(bool on) {
  QCPAxis* y = d_->plot->yAxis;
  const bool isLog = y->scaleType() == QCPAxis::stLogarithmic;
  // An unchanged scale keeps its ticker. Both Y axes switch so the right side of the box follows
  // the left; "eb" with precision 0 labels powers of ten, "gb" with 6 is general notation.
  if (on == isLog) return;
  for (QCPAxis* axis : {d_->plot->yAxis, d_->plot->yAxis2}) {
    if (on) {
      axis->setScaleType(QCPAxis::stLogarithmic);
      axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
      axis->setNumberFormat("eb");
      axis->setNumberPrecision(0);
    } else {
      axis->setScaleType(QCPAxis::stLinear);
      axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
      axis->setNumberFormat("gb");
      axis->setNumberPrecision(6);
    }
  }
}

void GraphView::SetCaptions(const std::string& x, const std::string& y) {
  d_->plot->xAxis->setLabel(QString::fromStdString(x));
  d_->plot->yAxis->setLabel(QString::fromStdString(y));
}

void GraphView::SetColours(const QColor& frame, const QColor& plotArea, const QColor& grid) {
  d_->plot->setBackground(frame);
  d_->plot->axisRect()->setBackground(plotArea);
  // The frame colour is packed as 0x00BBGGRR for ContrastingTextColour, and a non-zero result
  // means white. The ink goes to all four axes; grids only to the primary ones, dotted with a
  // solid zero line.
  const long text = plotcore::ContrastingTextColour(static_cast<long>(frame.red()) |
                                                    static_cast<long>(frame.green()) << 8 |
                                                    static_cast<long>(frame.blue()) << 16);
  const QColor ink = text != 0 ? QColor(Qt::white) : QColor(Qt::black);
  for (QCPAxis* axis : d_->plot->axisRect()->axes()) {
    axis->setTickLabelColor(ink);
    axis->setLabelColor(ink);
    axis->setBasePen(QPen(ink, 0));
    axis->setTickPen(QPen(ink, 0));
    axis->setSubTickPen(QPen(ink, 0));
  }
  for (QCPAxis* axis : {d_->plot->xAxis, d_->plot->yAxis}) {
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
    axis->grid()->setSubGridVisible(false);
    axis->grid()->setZeroLinePen(QPen(grid, 1, Qt::SolidLine));
  }
}

// ------------------------------------------------------------ traces

void GraphView::SetTraceCount(int n, Style style) {
  QCustomPlot* p = d_->plot;
  // Each call rebuilds every trace, dropping its data, and one style applies to all of them.
  // Curves draw disc points of size 6; graphs use adaptive sampling.
  for (QCPAbstractPlottable* t : d_->traces) p->removePlottable(t);
  d_->traces.clear();
  d_->curves = style == Style::LineAndPoints;
  for (int k = 0; k < n; ++k) {
    if (d_->curves) {
      auto* c = new QCPCurve(p->xAxis, p->yAxis);
      c->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
      d_->traces.push_back(c);
    } else {
      auto* g = p->addGraph();
      g->setAdaptiveSampling(true);
      d_->traces.push_back(g);
    }
  }
}

int GraphView::TraceCount() const {
  return static_cast<int>(d_->traces.size());
}

void GraphView::SetTraceY(int k, double dx, const std::vector<double>& y) {
  // Graph traces only. X is i dx from 0: dx 0.5 and three values give 0, 0.5 and 1. The data is
  // passed as already sorted, which holds for a positive dx.
  if (k < 1 || k > TraceCount() || d_->curves) return;
  auto* g = static_cast<QCPGraph*>(d_->traces[static_cast<std::size_t>(k - 1)]);
  QVector<QCPGraphData>& data = d_->graphData;
  data.resize(static_cast<qsizetype>(y.size()));
  for (std::size_t i = 0; i < y.size(); ++i)
    data[static_cast<qsizetype>(i)] = QCPGraphData(static_cast<double>(i) * dx, y[i]);
  g->data()->set(data, true);
}

void GraphView::SetTraceXY(int k, const std::vector<plotcore::Point>& points) {
  if (k < 1 || k > TraceCount()) return;
  QCPAbstractPlottable* t = d_->traces[static_cast<std::size_t>(k - 1)];
  // A curve keys each point by its index, so the line follows the given order; a graph's points
  // are passed as unsorted and QCustomPlot sorts them by x.
  if (d_->curves) {
    QVector<QCPCurveData>& data = d_->curveData;
    data.resize(static_cast<qsizetype>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
      data[static_cast<qsizetype>(i)] =
          QCPCurveData(static_cast<double>(i), points[i].x, points[i].y);
    static_cast<QCPCurve*>(t)->data()->set(data, true);
  } else {
    QVector<QCPGraphData>& data = d_->graphData;
    data.resize(static_cast<qsizetype>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
      data[static_cast<qsizetype>(i)] = QCPGraphData(points[i].x, points[i].y);
    static_cast<QCPGraph*>(t)->data()->set(data, false);
  }
}

void GraphView::SetTraceVisible(int k, bool visible) {
  if (k >= 1 && k <= TraceCount()) d_->traces[static_cast<std::size_t>(k - 1)]->setVisible(visible);
}

void GraphView::SetTraceColour(int k, const QColor& colour, double width) {
  if (k < 1 || k > TraceCount()) return;
  QCPAbstractPlottable* t = d_->traces[static_cast<std::size_t>(k - 1)];
  t->setPen(QPen(colour, width));
  // Curve points take the colour for both outline and fill.
  if (d_->curves) {
    auto* c = static_cast<QCPCurve*>(t);
    QCPScatterStyle s = c->scatterStyle();
    s.setPen(QPen(colour));
    s.setBrush(colour);
    c->setScatterStyle(s);
  }
}

void GraphView::SetTracePoints(int k, bool on) {
  // Curves only; the shape toggles while size and colours stay.
  if (k < 1 || k > TraceCount() || !d_->curves) return;
  auto* c = static_cast<QCPCurve*>(d_->traces[static_cast<std::size_t>(k - 1)]);
  QCPScatterStyle s = c->scatterStyle();
  s.setShape(on ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssNone);
  c->setScatterStyle(s);
}

// ------------------------------------------------------------ cursors

void GraphView::SetCursorCount(int n) {
  QCustomPlot* p = d_->plot;
  for (auto* l : d_->cursorLines) p->removeItem(l);
  for (auto* m : d_->cursorMarks) p->removeItem(m);
  d_->cursorLines.clear();
  d_->cursorMarks.clear();
  // cursorPositions gets n zeros, the x values eventFilter grabs by; each cursor is a line plus a
  // circle tracer of size 7.
  cursorPositions.assign(static_cast<std::size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    auto* line = new QCPItemStraightLine(p);
    line->point1->setCoords(0, 0);
    line->point2->setCoords(0, 1);
    auto* mark = new QCPItemTracer(p);
    mark->setStyle(QCPItemTracer::tsCircle);
    mark->setSize(7);
    d_->cursorLines.push_back(line);
    d_->cursorMarks.push_back(mark);
  }
}

void GraphView::SetCursor(int k, double x, double y, bool visible, const QColor& colour) {
  if (k < 1 || k > static_cast<int>(d_->cursorLines.size())) return;
  const auto i = static_cast<std::size_t>(k - 1);
  QCPItemStraightLine* line = d_->cursorLines[i];
  // A straight line is infinite, so two points at the same x draw a vertical line across any Y
  // range; the tracer stands free at (x, y), tied to no trace.
  line->point1->setCoords(x, 0.5);
  line->point2->setCoords(x, 1.0);
  line->setPen(QPen(colour, 1, Qt::DashLine));
  line->setVisible(visible);
  QCPItemTracer* mark = d_->cursorMarks[i];
  mark->position->setCoords(x, y);
  mark->setPen(QPen(colour, 1.5));
  mark->setVisible(visible);
  // A drag only emits CursorDragged; the line and this position move when SetCursor is called.
  cursorPositions[i] = x;
}

// ------------------------------------------------------------ labels

void GraphView::SetLabelCount(int n) {
  QCustomPlot* p = d_->plot;
  for (auto* l : d_->labels) p->removeItem(l);
  d_->labels.clear();
  for (int k = 0; k < n; ++k) {
    auto* text = new InsideText(p);
    // Labels are clipped to the axis rect and padded 2 by 1 pixels, padding that InsideText adds
    // to the measured size.
    text->setClipToAxisRect(true);
    text->setPadding(QMargins(2, 1, 2, 1));
    d_->labels.push_back(text);
  }
}

int GraphView::LabelCount() const {
  return static_cast<int>(d_->labels.size());
}

void GraphView::SetLabel(int k, const plotcore::TextLabel& label, const QColor& colour) {
  if (k < 1 || k > LabelCount()) return;
  QCPItemText* t = d_->labels[static_cast<std::size_t>(k - 1)];
  t->setText(QString::fromStdString(label.text));
  t->position->setCoords(label.anchor.x, label.anchor.y);
  t->setPositionAlignment(QtAlignment(label.alignment));
  QFont font = d_->plot->font();
  // A fontSize of 0 keeps the plot font's size, and an empty text hides the label. The colour
  // comes from the argument, not from label.colour.
  if (label.fontSize > 0) font.setPointSize(label.fontSize);
  font.setBold(label.bold);
  t->setFont(font);
  t->setColor(colour);
  t->setVisible(!label.text.empty());
}

void GraphView::SetLabelBackground(int k, const QColor& colour) {
  if (k < 1 || k > LabelCount()) return;
  QCPItemText* t = d_->labels[static_cast<std::size_t>(k - 1)];
  // An invalid colour removes the background.
  t->setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::NoBrush));
}

plotcore::TextLabel GraphView::Label(int k) const {
  plotcore::TextLabel l;
  if (k < 1 || k > LabelCount()) return l;
  const QCPItemText* t = d_->labels[static_cast<std::size_t>(k - 1)];
  l.text = t->text().toStdString();
  l.anchor = {t->position->coords().x(), t->position->coords().y()};
  // The colour is not read back, and fontSize is the font's actual point size, so a label set with
  // 0 reads back the plot's size.
  l.alignment = AlignmentOf(t->positionAlignment());
  l.bold = t->font().bold();
  l.fontSize = t->font().pointSize();
  return l;
}

// ------------------------------------------------------------ interaction

void GraphView::SetTrackMode(int mode) {
  trackMode_ = mode;
  QCustomPlot* p = d_->plot;
  // Rectangle zoom uses QCustomPlot's selection rectangle, pan uses its range drag, and point zoom
  // uses its wheel zoom. Cursor drag and None leave all three off. Returning to None ends any
  // cursor drag and restores the pointer.
  p->setSelectionRectMode(mode == plotcore::kTrackZoomRect ? QCP::srmZoom : QCP::srmNone);
  p->setInteraction(QCP::iRangeDrag, mode == plotcore::kTrackPan);
  p->setInteraction(QCP::iRangeZoom, mode == plotcore::kTrackZoomPoint);
  if (mode == plotcore::kTrackNone) {
    dragged_ = 0;
    p->unsetCursor();
  }
}

bool GraphView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != d_->plot) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeats are skipped, so holding a key gives one ModifierDown, carrying the mask at
      // the press.
      if (!key->isAutoRepeat()) emit ModifierDown(ModifierMask(key->modifiers()));
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat()) emit ModifierUp();
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Event positions are the plot's; adding plot->pos() gives this widget's pixels, which
      // ValueAt and PlotAreaRect expect and which differ once a square plot is centred.
      const QPoint at = mouse->position().toPoint() + d_->plot->pos();
      const plotcore::Point v = ValueAt(at);
      if (trackMode_ == plotcore::kTrackZoomPoint) {
        // Halve (left) or double (right) the ranges about the point.
        const double factor = mouse->button() == Qt::LeftButton ? 0.5 : 2.0;
        // scaleRange keeps v fixed: x 0..10 pressed at 4 becomes 2..7 with a left click and -4..16
        // with a right one. Returning true keeps the press from QCustomPlot and from Pressed.
        d_->plot->xAxis->scaleRange(factor, v.x);
        d_->plot->yAxis->scaleRange(factor, v.y);
        d_->plot->replot();
        return true;
      }
      // These presses go on to QCustomPlot, which runs the rectangle zoom or the drag.
      if (trackMode_ == plotcore::kTrackZoomRect || trackMode_ == plotcore::kTrackPan) break;
      if (mouse->button() != Qt::LeftButton) break;
      // A cursor near the pointer (or the nearest one with Shift) is grabbed.
      const double span = Axes().x.max - Axes().x.min;
      int nearest = 0;
      double best = 0;
      for (std::size_t i = 0; i < cursorPositions.size(); ++i) {
        const double dist = std::fabs(cursorPositions[i] - v.x);
        if (nearest == 0 || dist < best) nearest = static_cast<int>(i) + 1, best = dist;
      }
      // Near means within 1 % of the X span and inside the plot area: on 0..200, within 2. In drag
      // mode the nearest cursor is grabbed at any distance; with no cursors the press falls
      // through to Pressed.
      const bool near =
          nearest != 0 && best <= 0.01 * std::fabs(span) && PlotAreaRect().contains(at);
      if (trackMode_ == plotcore::kTrackDragCursor || near) {
        if (nearest != 0) {
          SetTrackMode(plotcore::kTrackDragCursor);
          dragged_ = nearest;
          d_->plot->setCursor(Qt::SizeHorCursor);
          return true;
        }
      }
      // Not consumed, so QCustomPlot still sees the press.
      emit Pressed(v.x, v.y, mouse->button());
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint() + d_->plot->pos();
      const plotcore::Point v = ValueAt(at);
      if (trackMode_ == plotcore::kTrackDragCursor && dragged_ != 0) {
        emit CursorDragged(dragged_, v.x);
        return true;
      }
      // With no mode active, the pointer shape shows when a cursor is close enough to grab.
      if (trackMode_ == plotcore::kTrackNone && !cursorPositions.empty()) {
        const double span = std::fabs(Axes().x.max - Axes().x.min);
        const bool near = PlotAreaRect().contains(at) &&
                          std::any_of(cursorPositions.begin(), cursorPositions.end(),
                                      [&](double x) { return std::fabs(x - v.x) <= 0.01 * span; });
        if (near)
          d_->plot->setCursor(Qt::SizeHorCursor);
        else
          d_->plot->unsetCursor();
      }
      emit Moved(v.x, v.y);
      break;
    }
    case QEvent::MouseButtonRelease:
      // Ending a drag returns to None, which clears dragged_ and the pointer, and consumes the
      // release; Released is emitted either way.
      if (trackMode_ == plotcore::kTrackDragCursor) {
        SetTrackMode(plotcore::kTrackNone);
        emit Released();
        return true;
      }
      emit Released();
      break;
    default:
      break;
  }
  return false;
}

void GraphView::Replot(bool immediate) {
  // A queued replot is merged with others into one redraw when the event loop runs.
  d_->plot->replot(immediate ? QCustomPlot::rpImmediateRefresh : QCustomPlot::rpQueuedReplot);
}

QPixmap GraphView::Grab() {
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);
  // The pixmap follows an immediate replot; a square view grabs only the plot, without the side
  // bands.
  return square_ ? d_->plot->grab() : grab();
}

QRect GraphView::PlotAreaRect() const {
  // The axis rect in this widget's pixels.
  return d_->plot->axisRect()->rect().translated(d_->plot->pos());
}

plotcore::Point GraphView::ValueAt(const QPoint& at) const {
  const QPoint p = at - d_->plot->pos();
  // Takes this widget's pixels; PixelAt is its inverse, rounded to whole pixels.
  return {d_->plot->xAxis->pixelToCoord(p.x()), d_->plot->yAxis->pixelToCoord(p.y())};
}

QPoint GraphView::PixelAt(double x, double y) const {
  return QPoint(static_cast<int>(std::lround(d_->plot->xAxis->coordToPixel(x))),
                static_cast<int>(std::lround(d_->plot->yAxis->coordToPixel(y)))) +
         d_->plot->pos();
}

}  // namespace orvella::plots
