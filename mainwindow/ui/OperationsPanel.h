// The operations side of the control frame: the "Balance Operations" list
// GridOPS with one row per step of the procedure, and the column of step
// buttons beside it (measure only or balance, save, clear, erase all, save
// runout, pause), with the third mode "Balance from Stored Coefficients"
// beside the two measurement modes, and under the list which trial weights
// belong on the machine now. The main window connects the buttons to its handlers and
// decides what they show; this class lays them out and paints the list.
#pragma once

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "mainwindow/core/StepRules.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace orvella {

class OperationsPanel : public QWidget {
 public:
  explicit OperationsPanel(QWidget* parent);

  // One row per step: its number in a button-coloured cell, its caption.
  void ShowRows(const std::vector<OperationRow>& rows);
  // The caption cell of row `row` green, the others white.
  void MarkRow(int row);
  // The stored-coefficient mode's button green while the mode is on, its
  // tool tip naming the coefficients file.
  void ShowStoredMode(bool on, const std::string& file);
  // Under the list: which trial weights are on the machine at the current
  // step and which to take off before the next run; "" hides it.
  void ShowTrialWeights(const std::string& text);

  QTableWidget* GridOPS() const { return GridOPS_; }
  QPushButton* cmdAcqType(int index) const { return cmdAcqType_[static_cast<std::size_t>(index)]; }
  QPushButton* cmdSave() const { return cmdSave_; }
  QPushButton* cmdClearRun() const { return cmdClearRun_; }
  QPushButton* cmdClearALL() const { return cmdClearALL_; }
  QPushButton* cmdSaveRO() const { return cmdSaveRO_; }
  QPushButton* cmdPause() const { return cmdPause_; }
  QLabel* lblTrialWeights() const { return lblTrialWeights_; }

 private:
  QTableWidget* GridOPS_ = nullptr;
  std::array<QPushButton*, 3> cmdAcqType_{};
  QPushButton* cmdSave_ = nullptr;
  QPushButton* cmdClearRun_ = nullptr;
  QPushButton* cmdClearALL_ = nullptr;
  QPushButton* cmdSaveRO_ = nullptr;
  QPushButton* cmdPause_ = nullptr;
  QLabel* lblTrialWeights_ = nullptr;
};

}  // namespace orvella
