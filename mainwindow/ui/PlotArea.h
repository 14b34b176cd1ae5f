// The plot region of the main window: the "Polar Display" frame with the
// polar plot and its tool bar on the left, the time and spectrum plots
// stacked on the right, and the run summary label below the polar plot.
//
// The live displays (plots::LivePlots) fill it; the main window calls the
// four entry points below at the moments the procedure requires.
#pragma once

#include <QWidget>

#include "model/Project.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace orvella {

namespace plots {
class LivePlots;
}

class PlotArea : public QWidget {
 public:
  PlotArea(Project& m, QWidget* parent);

  // Rebuilds the plots after the channel table, the analyser settings or
  // the project changed (channel buttons, axes, traces, cursors; the data
  // grid is set up by the main window). The first call, at start-up, also
  // sets the Instrument scale and takes the axes as the initial user limits.
  void SetupDisplay();
  // Redraws the polar, time and spectrum plots from the model.
  void PlotTheData();
  // After the display preferences were accepted: colours, plots, redraw.
  void Refresh_DPrefs();
  // Applies the display preferences' colours to the plots and their frames.
  void ApplyDisplayColours();

  QGroupBox* framePolar() const;
  QPushButton* cmdApplyRunOut() const;
  QLabel* lblPRun() const;
  QWidget* cwgPolar() const;
  QWidget* cwgTime() const;
  QWidget* cwgSpec() const;
  plots::LivePlots* live() const { return live_; }

 private:
  plots::LivePlots* live_;
  bool scaleInitialised_ = false;
};

}  // namespace orvella
