// The polar plot of the trial weights and solution windows (cwgBal): the
// fixed frame (tach and 90/180/270 labels, rotation arrow) and arrows from
// the centre with a label at the tip. It hides the plotting library so that
// only PolarPlot.cpp includes its header.
#pragma once

#include <QColor>
#include <QWidget>
#include <memory>
#include <vector>

#include "weights/core/PolarGeometry.h"

class QCustomPlot;
class QCPItemText;

namespace orvella {

struct PolarPlotColours {
  QColor border;      // around the plot area
  QColor background;  // the plot area
  QColor grid;        // grid lines
  QColor text;        // labels and the rotation arrow
};

class PolarPlot : public QWidget {
 public:
  explicit PolarPlot(QWidget* parent = nullptr);
  ~PolarPlot() override;

  void SetColours(const PolarPlotColours& colours);
  void SetFrame(const PolarFrame& frame);
  // Replaces the arrows; each arrow takes the colour at its index, the last
  // colour for the rest.
  void SetArrows(const std::vector<PlotArrow>& arrows, const std::vector<QColor>& colours);

  // What is drawn, for tests.
  int arrowCount() const { return static_cast<int>(arrows_.size()); }
  QStringList labelTexts() const;
  QCustomPlot* plot() const { return plot_; }
  // The drawn labels: text, rectangle within this widget and colour.
  struct DrawnLabel {
    QString text;
    QRect rect;
    QColor colour;
  };
  std::vector<DrawnLabel> labels() const;

  // Large enough for the labels drawn now to lie inside the plot and clear
  // of the tach label.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Redraw();
  int NeededSide() const;
  // Moves each arrow's label to another side of its tip where it would
  // cover a frame label or an earlier arrow's label, or leave the plot.
  void SeparateLabels();

  QCustomPlot* plot_;
  PolarPlotColours colours_;
  PolarFrame frame_;
  std::vector<PlotArrow> arrows_;
  std::vector<QColor> arrowColours_;
  std::vector<QCPItemText*> frameTexts_, arrowTexts_;
};

}  // namespace orvella
