// The solution window: per plane the correction to add (or its split onto
// two fixed locations) and whether the trial weight stays, the influence
// coefficients, the expected vibration per channel, and a polar plot of the
// corrections. Clicks keep or remove trial weights and take channels out of
// the solution; the Goodman box switches the weighted solution; each asks
// the main window to recompute. Three buttons copy the report or the
// window's own polar plot and start the report viewer. Modeless, owned by the main window, which
// decides its lifetime (closing only hides it). The rules live in
// SolutionView.h.
#pragma once

#include <QIcon>
#include <QWidget>
#include <array>

#include "balance/BalanceCalcs.h"
#include "weights/core/SolutionView.h"
#include "weights/ui/ReportLauncher.h"
#include "weights/ui/WindowHost.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace orvella {

class PolarPlot;
class SolutionOptionsPanel;

class frmSolution : public QWidget {
 public:
  frmSolution(Project& m, BalanceSolution& s, WeightsWindowHost& host, ReportLauncher& launcher,
              QWidget* owner = nullptr);

  // Lays out the grid for the current planes and response channels.
  void SetupGridSolution();
  // Shows the last solution in the grid and the plot.
  void UpdateGridSolution();
  void Form_Unload();

  // Handlers, reachable for the main window's commands and tests.
  void gridSolution_Click(int row, int column);
  void chkGoodman_Click();
  void cmdSolRpt_Click(int index);

  const SolutionGrid& grid() const { return grid_; }

  QTableWidget* gridSolution = nullptr;
  QCheckBox* chkGoodman = nullptr;
  // Each plane's keep choice in words, above the grid, and which trial
  // weights are on the machine now.
  QLabel* lblKeep = nullptr;
  // What the last button did (Plot: the plot is on the clipboard).
  QLabel* lblStatus = nullptr;
  std::array<QToolButton*, 3> cmdSolRpt{};
  QToolBar* Toolbar1 = nullptr;
  PolarPlot* cwgBal = nullptr;
  // Worst-sensor solver, weight limits, ISO verdict, Save Coefficients.
  SolutionOptionsPanel* pnlOptions = nullptr;
  // The pictures of the two hidden buttons, used as marks in the grid.
  std::array<QIcon, 2> cmdSol;  // 0 yes, 1 no

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void ShowMarks();
  // The Goodman box: set aside (unticked, greyed, saying why) while the
  // worst-sensor solver is on; the project's own choice is kept.
  void ShowGoodman();

  Project& m_;
  BalanceSolution& s_;
  WeightsWindowHost& host_;
  ReportLauncher& launcher_;
  SolutionGrid grid_;
  // The tool bar's action holding chkGoodman: a widget in a tool bar shows
  // and hides through its action.
  QAction* goodmanAction_ = nullptr;
  bool loading_ = false;
};

}  // namespace orvella
