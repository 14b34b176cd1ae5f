// The bookkeeping of the balance procedure behind the operations list:
// moving between steps, opening the step's window, saving the current run,
// erasing runs and recording and applying the slow-roll (runout) vectors.
//
// The class changes the model and tells the main window what to show
// through StepWindows; the window never changes steps on its own. GoToStep is
// the single way the current step changes (besides erasing all runs).
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

// What the operations ask of the main window and the windows it owns.
class StepWindows {
 public:
  virtual ~StepWindows() = default;
  virtual bool WeightsWindowOpen() const { return false; }
  virtual bool SolutionWindowOpen() const { return false; }
  // The trial-weights window, modeless, showing the plane of the step.
  virtual void ShowWeightsWindow() {}
  virtual void CloseWeightsWindow() {}
  virtual void CloseSolutionWindow() {}
  // True when every run and trial weight the solution needs is present;
  // otherwise the missing-data message has been shown.
  virtual bool CheckSolutionData() { return false; }
  // Computes the solution and shows it in the solution window.
  virtual void CalcBalanceSolution() {}
  virtual void PlotTheData() {}
  virtual void RefreshDataGrid() {}
  // Checks the current step's Operations item and colours the list.
  virtual void MarkCurrentStep() {}
  // Tool tips of cmdClearRun and (unless measuring only) cmdSave.
  virtual void SetStepToolTips(const std::string& clearRun, const std::string& save) {
    (void)clearRun, (void)save;
  }
  virtual void SetClearRunEnabled(bool enabled) { (void)enabled; }
  virtual void SetRunTitle(const std::string& text) { (void)text; }
  virtual void UpdateControlStates() {}
  // Why the run being acquired may not be saved (a run without a valid
  // speed), or "" when it may.
  virtual std::string SaveRefusal() const { return {}; }
  virtual void PauseStateChanged(Long colour) { (void)colour; }
  virtual void RunoutCompChanged(bool on) { (void)on; }
};

class BalanceOperations {
 public:
  // run: the run state of the acquisition control, told of step changes,
  // the trim mode, runout compensation and pauses.
  BalanceOperations(Project& m, RunState& run, StepWindows& view) : m_(m), run_(run), view_(view) {}

  // A click on the row of `step` in the operations list.
  void RowClicked(int step);
  // The operation "Balance from Stored Coefficients" lists only its own
  // steps; a step outside them goes to the initial run.
  void SetStoredMode(bool on) { storedMode_ = on; }
  bool StoredMode() const { return storedMode_; }
  void GoToStep(int step);
  void SyncStepUI();
  // cmdSave "Save Data": commits the current run and freezes the display.
  void cmdSave_Click();
  // Commits the current run for the trial-weights window.
  void WriteTrialRun();
  // Commits the run being left while acquiring with a full average.
  void AutoSave();
  // Clears the run slot in memory and in the file; false when the file
  // could not be written.
  bool EraseRunData(int slot);
  void cmdClearRun_Click();
  // Asks first; erases every run slot and returns to step 0.
  void cmdClearALL_Click();
  void SaveRunout();
  void ToggleRunoutComp();
  // Pauses or continues acquisition; a paused acquisition says so in the
  // status line and cannot save.
  void PauseContinue();

 private:
  void ZeroBlocks();
  void ShowPaused(Long colour);

  Project& m_;
  RunState& run_;
  StepWindows& view_;
  bool storedMode_ = false;
};

}  // namespace orvella
