// The polar plot of the trial weights and solution windows (cwgBal): the
// fixed frame (tach and 90/180/270 labels, rotation arrow) and arrows from
// the centre with a label at the tip. It hides the plotting library so that
// only PolarPlot.cpp includes its header.
#pragma once

#include <QColor>
#include <QWidget>
#include <memory>
#include <vector>

#include "PolarGeometry.h"

class QCustomPlot;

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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Redraw();

  QCustomPlot* plot_;
  PolarPlotColours colours_;
  PolarFrame frame_;
  std::vector<PlotArrow> arrows_;
  std::vector<QColor> arrowColours_;
};

}  // namespace orvella
