#include "mainwindow/core/BalanceOperations.h"

#include <algorithm>

#include "mainwindow/core/AcquisitionControl.h"
#include "mainwindow/core/RunRecording.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/core/StoredMode.h"
#include "model/ProjectFiles.h"

namespace orvella {

void BalanceOperations::RowClicked(int step) {
  GoToStep(step);
  if (step % 2 == 0 && step <= 2 * PlanesOf(m_) + 2 && step <= 16) {
    view_.SetClearRunEnabled(true);
    view_.SetRunTitle(RunTitleText(m_, step));
  } else {
    view_.SetClearRunEnabled(false);
  }
}

void BalanceOperations::GoToStep(int step) {
  step = std::clamp(step, 0, LastStep(m_));
  if (storedMode_ && !IsStoredModeStep(m_, step)) step = 0;
  if (run_.AcquisitionOn()) AutoSave();
  if (step != m_.RunData.CurrentStep) {
    // The averages of the run being left must not flow into the next run;
    // Save stays disabled until the new run's average is full.
    run_.ResetAverage();
  }
  m_.RunData.CurrentStep = static_cast<Integer>(step);
  SyncStepUI();
  view_.UpdateControlStates();
  if (view_.WeightsWindowOpen() || view_.SolutionWindowOpen()) return;

  view_.SetStepToolTips(
      "Erase Vibration Data - " + m_.OpName[step],
      run_.MeasureOnly() ? std::string{} : "Save Vibration Data - " + m_.OpName[step]);
  if (!run_.AcquisitionOn()) {
    LoadProjectPart(m_, 3);
  } else {
    // The cycle refills the blocks for the new run.
    ZeroBlocks();
  }
  view_.PlotTheData();
}

void BalanceOperations::SyncStepUI() {
  const int step = m_.RunData.CurrentStep;
  const int planes = PlanesOf(m_);
  if (step == 2 * planes + 3 || step == 2 * planes + 1) {
    run_.SetTrimMode(step == 2 * planes + 3);
    if (view_.CheckSolutionData()) {
      view_.CalcBalanceSolution();
      if (view_.WeightsWindowOpen()) view_.CloseWeightsWindow();
    }
  } else if (IsWeightStep(m_, step)) {
    if (view_.SolutionWindowOpen()) view_.CloseSolutionWindow();
    view_.ShowWeightsWindow();
  } else if (IsRunStep(m_, step)) {
    if (view_.WeightsWindowOpen()) view_.CloseWeightsWindow();
    if (view_.SolutionWindowOpen()) view_.CloseSolutionWindow();
  }
  view_.MarkCurrentStep();
}

void BalanceOperations::cmdSave_Click() {
  // While acquiring, a run is saved only from an average that blocks went
  // into (the Control menu's item reaches here even when the button is off).
  if (run_.AcquisitionOn() && !UpdateControlStates(m_).saveEnabled) return;
  // A full average without a valid speed is not saved, and the status line
  // says why.
  if (const std::string refused = view_.SaveRefusal(); run_.AcquisitionOn() && !refused.empty()) {
    m_.ui().SetStatus(refused + ": the run was not saved");
    return;
  }
  const SaveDataResult saved = SaveData(m_, run_);
  if (saved.paused) ShowPaused(kRed);
  // Saving pauses the display; it shows the run as saved, not as the last
  // display tick or the click on its step left it.
  if (saved.saved) {
    view_.PlotTheData();
    view_.RefreshDataGrid();
    view_.SetRunTitle(RunTitleText(m_, m_.RunData.CurrentStep));
  }
}

void BalanceOperations::WriteTrialRun() {
  SaveProjectParts(m_, {2, 3});
  view_.UpdateControlStates();
}

void BalanceOperations::AutoSave() {
  const int step = m_.RunData.CurrentStep;
  if (!run_.AcqContinue()) return;
  if (step < 0 || step > 14 || step % 2 != 0 || IsSolutionStep(m_, step)) return;
  if (run_.AvgCount() < m_.ProjectSetup.Analyzer.Averages) return;
  cmdSave_Click();
}

void BalanceOperations::ZeroBlocks() {
  std::ranges::fill(m_.WaveBlock.all(), 0.0f);
  std::ranges::fill(m_.SpectrumBlock.all(), 0.0f);
}

bool BalanceOperations::EraseRunData(int slot) {
  ClearRun(m_, slot);
  ZeroBlocks();
  return StoreProjectParts(m_, {2, 3});
}

void BalanceOperations::cmdClearRun_Click() {
  if (!EraseRunData(std::max(0, SlotOfStep(m_.RunData.CurrentStep)))) ShowProjectSaveFailure(m_);
  view_.RefreshDataGrid();
  view_.PlotTheData();
}

void BalanceOperations::cmdClearALL_Click() {
  if (!m_.ui().AskYesNo("WARNING - All vibration data will be Erased.\nDo you wish to continue?",
                        MessageIcon::Exclamation))
    return;
  bool stored = true;
  for (int k = 0; k < kRunSlots; ++k) {
    // Each slot's blocks are written to the slot of the current step.
    m_.RunData.CurrentStep = static_cast<Integer>(2 * k);
    stored = EraseRunData(k) && stored;
  }
  if (!stored) ShowProjectSaveFailure(m_);
  GoToStep(0);
  view_.RefreshDataGrid();
}

void BalanceOperations::SaveRunout() {
  const int slot = SlotOfStep(m_.RunData.CurrentStep);
  if (slot < 0 || slot >= kRunSlots) return;
  auto& c = m_.ProjectSetup.Channels;
  for (int ch : ResponseChannels(m_)) {
    c.RunoutAmp[ch] = m_.RunData.Results[slot].Amp1x[ch];
    c.RunoutPhase[ch] = m_.RunData.Results[slot].Phase1x[ch];
  }
  SaveProjectParts(m_, {1});
}

void BalanceOperations::ToggleRunoutComp() {
  run_.SetRunoutComp(!run_.RunoutCompOn());
  view_.RunoutCompChanged(run_.RunoutCompOn());
  view_.PlotTheData();
  view_.RefreshDataGrid();
  if (view_.SolutionWindowOpen()) view_.CalcBalanceSolution();
}

void BalanceOperations::PauseContinue() {
  ShowPaused(PauseContinueFlags(run_));
}

void BalanceOperations::ShowPaused(Long colour) {
  view_.PauseStateChanged(colour);
  if (!run_.AcqContinue() && run_.AcquisitionOn()) m_.ui().SetStatus(PausedStatusText());
  view_.UpdateControlStates();
}

}  // namespace orvella
