// The plot region of the main window: the "Polar Display" frame with the
// polar plot and its tool bar on the left, the time and spectrum plots
// stacked on the right, and the run summary label below the polar plot.
//
// The plots themselves are drawn by the live-display code, which fills in
// SetupDisplay, PlotTheData, Refresh_DPrefs and ApplyDisplayColours and
// replaces the three framed placeholders with graphs. The main window calls
// these four entry points at the moments the procedure requires, so the
// plots only have to implement them.
#pragma once

#include <QFrame>
#include <QString>
#include <array>

#include "ProjectModel.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvella {

// A framed, titled empty area where a graph will be.
class PlotPlaceholder : public QFrame {
 public:
  PlotPlaceholder(const QString& title, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

class PlotArea : public QWidget {
 public:
  PlotArea(Model& m, QWidget* parent);

  // Rebuilds the plots after the channel table, the analyser settings or
  // the project changed (channel buttons, axes, traces, cursors, the data
  // grid is set up by the main window). Placeholder: nothing to rebuild.
  void SetupDisplay() {}
  // Redraws the polar, time and spectrum plots from the model.
  // Placeholder: nothing to draw.
  void PlotTheData() {}
  // After the display preferences were accepted: colours, plots, redraw.
  // Placeholder: clears PrefsAccepted as the real one does.
  void Refresh_DPrefs() { m_.PrefsAccepted = kFalse; }
  // Applies the display preferences' colours to frames and plots.
  // Placeholder: nothing to colour.
  void ApplyDisplayColours() {}

  QGroupBox* framePolar() const { return framePolar_; }
  QPushButton* cmdApplyRunOut() const { return cmdApplyRunOut_; }
  QLabel* lblPRun() const { return lblPRun_; }
  QWidget* cwgPolar() const { return cwgPolar_; }
  QWidget* cwgTime() const { return cwgTime_; }
  QWidget* cwgSpec() const { return cwgSpec_; }

 private:
  Model& m_;
  QGroupBox* framePolar_;
  QWidget* framePolarTB_;
  QPushButton* cmdApplyRunOut_;
  QPushButton* cmdLog_;
  QPushButton* cmdAnnData_;
  std::array<QPushButton*, 8> cmdPChnl_{};
  std::array<QPushButton*, 3> cmdPScale_{};
  QFrame* frameUScale_;
  QLineEdit* txtUScale_;
  QWidget* cwgPolar_;
  QWidget* cwgTime_;
  QWidget* cwgSpec_;
  QLabel* lblPRun_;
};

}  // namespace orvella
