// The trial weights window: one balance plane's trial weights, its balance
// locations (any angle, or a number of fixed locations from a start angle),
// the effective weight and a polar plot of the weights. Modeless, owned by
// the main window; every edit goes into the project data at once. The
// rules live in TrialWeights.h; this class shows them and passes edits on.
// The owner decides the window's lifetime (closing only hides it).
#pragma once

#include <QWidget>
#include <array>

#include "model/Project.h"
#include "weights/core/TrialWeights.h"
#include "weights/ui/WindowHost.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace orvella {

class GridCellEditor;
class PolarPlot;

class frmBWeights : public QWidget {
 public:
  frmBWeights(Project& m, WeightsWindowHost& host, QWidget* owner = nullptr);

  // Rebuilds the window for the current step (also after a configuration
  // change).
  void SetupBWeights();
  // Refills the grid, the effective weight and the plot's arrows.
  void fillGridBPlane();
  // Stores the window's rectangle in the window layout.
  // Closes the window, committing an open edit.
  void Form_Unload();

  int plane() const { return plane_; }
  // Leaving a location box: validates and stores its value (Enter acts as
  // Tab and lands here too).
  void txtBAngle_LostFocus(int index);

  // Controls, named as the system names them; tests drive them.
  std::array<QRadioButton*, 2> optBalLoc{};
  std::array<QLineEdit*, 2> txtBAngle{};  // 0 start angle, 1 number of locations
  QTableWidget* gridBplane = nullptr;
  QLineEdit* txtBplane = nullptr;
  QLabel* lblEffWt = nullptr;
  // Whether this plane's trial weight stays on for the following runs
  // (KeepTrialWeight).
  QCheckBox* chkKeep = nullptr;
  QPushButton* cmdClearWts = nullptr;
  QPushButton* cmdClearALL = nullptr;
  QFrame* frameWeights = nullptr;
  PolarPlot* cwgBal = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void LayoutGrid();
  void ShowGrid();
  void RefreshWeights();
  void optBalLoc_Click(int index);
  void chkKeep_Click();
  void cmdClearWts_Click();
  void cmdClearALL_Click();
  void ApplyColours();

  Project& m_;
  WeightsWindowHost& host_;
  GridCellEditor* editor_ = nullptr;
  WeightGrid grid_;
  int plane_ = 1;
  bool loading_ = false;
  bool validating_ = false;
};

}  // namespace orvella
