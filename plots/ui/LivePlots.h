// LivePlots: the plot region of the main window with live data. The
// "Polar Display" frame holds the polar plot and its tool bar (runout,
// "Log Scale", "Data Annotation", the scale button of the current mode and
// the channel buttons), the run summary label sits below it, and the time
// and spectrum plots are stacked on the right.
//
// The window shows what plotcore::LiveDisplays computes: every entry point
// runs the core operation and copies the changed scenes into the graphs.
// The main window calls SetupDisplay, PlotTheData, Refresh_DPrefs and
// ApplyDisplayColours at the moments the procedure requires, InitialiseScale
// once at start-up, and opens its "Copy Plot Window" pop-up menu on the three
// plots (cwgPolar, cwgTime, cwgSpec are plain widgets for that purpose).
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "plots/core/LiveDisplays.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvella::plots {

class GraphView;

class LivePlots : public QWidget {
  Q_OBJECT

 public:
  LivePlots(Project& m, QWidget* parent);
  ~LivePlots() override;

  // Entry points of the main window. dataGridSetup runs where the data grid
  // is set up in the sequence.
  void SetupDisplay(const std::function<void()>& dataGridSetup = {});
  void PlotTheData();
  void Refresh_DPrefs();
  void ApplyDisplayColours();
  void SetupChannelButtons();
  // Start-up: Instrument scale with its button, the current axes as the
  // initial user limits.
  void InitialiseScale();
  void ShowScaleButton();

  void cmdPScale_Click();
  void cmdPChnl_Click(int k);
  void cmdAnnData_Click();
  void cmdLog_Click();

  // Redraws the graphs now (a queued redraw is the default).
  void ReplotNow();

  plotcore::LiveDisplays& core() { return core_; }
  QGroupBox* framePolar() const { return framePolar_; }
  QWidget* framePolarTB() const { return framePolarTB_; }
  QPushButton* cmdApplyRunOut() const { return cmdApplyRunOut_; }
  QPushButton* cmdLog() const { return cmdLog_; }
  QPushButton* cmdAnnData() const { return cmdAnnData_; }
  QPushButton* cmdPChnl(int k) const { return cmdPChnl_[static_cast<std::size_t>(k - 1)]; }
  QPushButton* cmdPScale(int i) const { return cmdPScale_[static_cast<std::size_t>(i - 1)]; }
  QGroupBox* frameUScale() const { return frameUScale_; }
  QLineEdit* txtUScale() const { return txtUScale_; }
  QLabel* lblPRun() const { return lblPRun_; }
  GraphView* cwgPolar() const { return cwgPolar_; }
  GraphView* cwgTime() const { return cwgTime_; }
  GraphView* cwgSpec() const { return cwgSpec_; }
  GraphView* graph(int plot) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGraphs();
  void ShowPolar();
  void ShowWave(int plot);
  // The run labels and channel markers, placed with the plot's current size.
  void PlacePolarLabels();
  ByChannel<plotcore::TextLabel> StackedMarkers() const;
  Long ScaleTextColour() const;
  void ShowCursors(int plot);
  void ShowChannelButtons();
  void ShowAll();
  void ShowAxisLimitEditor();
  void CommitEditor();
  void Press(int plot, double x, double y, Qt::MouseButton button);
  void DragCursor(int plot, int k, double x);
  void ModifierDown(int plot, int mask);
  void ModifierUp(int plot);
  void TakeRanges(int plot);
  QColor Colour(Long stored) const;

  Project& m_;
  plotcore::LiveDisplays core_;
  QGroupBox* framePolar_;
  QWidget* framePolarTB_;
  QPushButton* cmdApplyRunOut_;
  QPushButton* cmdLog_;
  QPushButton* cmdAnnData_;
  std::array<QPushButton*, 8> cmdPChnl_{};
  std::array<QPushButton*, 3> cmdPScale_{};
  QGroupBox* frameUScale_;
  QLineEdit* txtUScale_;
  QLabel* lblPRun_;
  GraphView* cwgPolar_;
  GraphView* cwgTime_;
  GraphView* cwgSpec_;
};

}  // namespace orvella::plots
