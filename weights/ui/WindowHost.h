// What the trial weights and solution windows need from the main window
// that owns them. The main window implements it; tests record the calls.
#pragma once

#include "model/Project.h"

namespace orvella {

class WeightsWindowHost {
 public:
  virtual ~WeightsWindowHost() = default;
  // Screen rectangles in twips of the main window's vibration data frame
  // (where the trial weights window opens) and spectrum graph (where the
  // solution window opens) when the window layout holds no rectangle.
  virtual WindowRect VibDataFrameRect() const = 0;
  virtual WindowRect SpectrumGraphRect() const = 0;
  // The check mark of the Window menu's "Balance &Weights" entry.
  virtual void SetWeightsMenuChecked(bool checked) = 0;
  // The Report menu's "Balance &Solution" entry.
  virtual void SetBalanceReportEnabled(bool enabled) = 0;
  // CalcBalanceSolution: recomputes the solution and, when it is valid,
  // refreshes the solution window (UpdateGridSolution).
  virtual void CalcBalanceSolution() = 0;
  // The Report menu's balance report command: writes the report file and
  // puts the report on the clipboard; false when it could not be written.
  virtual bool ShowBalanceReport() = 0;
  // The Edit menu's "Copy Plot Window" command.
  virtual void CopyPlotWindow() = 0;
  // The stored-coefficients file the shown solution was computed from;
  // empty for a solution from the trial runs.
  virtual std::string SolutionCoefficientsFile() const { return {}; }
  // A plane's Keep choice changed in the trial weights window: what the
  // main window says about the trial weights on the machine changes too.
  virtual void KeepTrialWeightChanged() {}
};

}  // namespace orvella
