// GraphView: the graph component the live plots draw on, built over
// QCustomPlot (which only GraphView.cpp includes). It offers what the plots
// need from a graph: axes, traces drawn from Y values or from X-Y points,
// cursors bound to traces, text labels anchored in axis units, colours,
// interaction modes, and the mouse and key events in axis units.
//
// Label alignments 0..8 become QCustomPlot position alignments: the value
// names the point of the text box placed on the anchor (0 left-middle,
// 1 right-middle, 2 centre, 3 top-left, 4 top-right, 5 top-centre,
// 6 bottom-left, 7 bottom-right, 8 bottom-centre), e.g. 6 is
// Qt::AlignLeft | Qt::AlignBottom, so the text stands above and right of it.
// A label whose text would run out of the plot area is drawn on the other
// side of its anchor instead, so no reading is cut off at the border.
//
// Interaction modes: 0 none (the plot reports presses, moves and releases),
// 2 cursor dragging (the grabbed cursor, and every cursor at its place,
// follows the mouse), 6 point zoom (left click halves the ranges about the
// point, right click doubles them; the wheel zooms too), 7 rectangle zoom
// (QCustomPlot's zoom selection rectangle), 8 pan (QCustomPlot's range
// drag). After 6, 7 and 8 the new ranges are reported by rangesChanged().
#pragma once

#include <QColor>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "plots/core/LiveDisplays.h"

namespace orvella::plots {

class GraphView : public QWidget {
  Q_OBJECT

 public:
  // A square graph keeps equal scales on both axes at any size.
  explicit GraphView(QWidget* parent, bool square = false);
  ~GraphView() override;

  void SetAxes(const plotcore::Axes& axes);
  plotcore::Axes Axes() const;
  void SetLogY(bool on);
  void SetCaptions(const std::string& x, const std::string& y);
  // Frame (outside the plot area), plot area and grid line colours. The
  // axes, their scale numbers and captions, which stand on the frame, take
  // black or white, whichever reads on it.
  void SetColours(const QColor& frame, const QColor& plotArea, const QColor& grid);

  // Traces are numbered from 1 as the plots number them.
  enum class Style { Line, LineAndPoints };
  void SetTraceCount(int n, Style style = Style::Line);
  int TraceCount() const;
  void SetTraceY(int k, double dx, const std::vector<double>& y);
  void SetTraceXY(int k, const std::vector<plotcore::Point>& points);
  void SetTraceVisible(int k, bool visible);
  void SetTraceColour(int k, const QColor& colour, double width = 1.0);
  // Marks the points of an X-Y trace (the polar runs) or draws the line alone.
  void SetTracePoints(int k, bool on);

  // Cursors 1..n: a vertical line through (x, y) with a mark on the trace.
  void SetCursorCount(int n);
  void SetCursor(int k, double x, double y, bool visible, const QColor& colour);

  void SetLabelCount(int n);
  int LabelCount() const;
  void SetLabel(int k, const plotcore::TextLabel& label, const QColor& colour);
  // A background behind the text keeps it readable over traces and grid
  // lines; an invalid colour draws none.
  void SetLabelBackground(int k, const QColor& colour);
  // The text, anchor and alignment label k shows, for checks.
  plotcore::TextLabel Label(int k) const;

  int TrackMode() const { return trackMode_; }
  void SetTrackMode(int mode);

  void Replot(bool immediate = false);
  // The plot as an image (a square plot without the space around it).
  QPixmap Grab();

  // The plot area's rectangle in this widget's pixels.
  QRect PlotAreaRect() const;
  // Axis units at a point of this widget and back.
  plotcore::Point ValueAt(const QPoint& at) const;
  QPoint PixelAt(double x, double y) const;

  // X positions of the cursors as the owner placed them, to find the one
  // near the pointer when dragging.
  std::vector<double> cursorPositions;

 signals:
  // A left or right press over the plot at (x, y) in axis units.
  void Pressed(double x, double y, Qt::MouseButton button);
  void Moved(double x, double y);
  void Released();
  // A dragged cursor moved to x.
  void CursorDragged(int k, double x);
  // Key-down and key-up of a modifier with the mask of plotcore::Modifier.
  void ModifierDown(int mask);
  void ModifierUp();
  // Zoom or pan changed the ranges.
  void RangesChanged();
  // The plot area has its place for this redraw and is about to be drawn:
  // what is placed in pixels (labels kept apart) can be placed now.
  void LaidOut();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  int trackMode_ = plotcore::kTrackNone;
  int dragged_ = 0;  // the cursor being dragged, 1..n; 0 none
  bool square_;
};

}  // namespace orvella::plots
