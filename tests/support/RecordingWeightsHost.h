// The main window's side of the trial weights and solution windows, for
// window tests: the frames the windows open at are fixed, menu states and
// commands are recorded, and a recomputed solution refreshes the solution
// window as the main window does. `solve` is how the solution is computed
// (the plain solution unless a test asks for the balancing options).
#pragma once

#include <functional>

#include "balance/BalanceCalcs.h"
#include "weights/ui/WindowHost.h"
#include "weights/ui/frmSolution.h"

namespace orvella::test {

class RecordingWeightsHost : public WeightsWindowHost {
 public:
  WindowRect VibDataFrameRect() const override { return {3000, 4000, 1500, 3000}; }
  WindowRect SpectrumGraphRect() const override { return {6000, 9000, 750, 4500}; }
  void SetWeightsMenuChecked(bool checked) override { weightsChecked = checked; }
  void SetBalanceReportEnabled(bool enabled) override { reportEnabled = enabled; }
  void CalcBalanceSolution() override {
    ++solutions;
    if (model != nullptr && solve(*model, *solution) && window != nullptr)
      window->UpdateGridSolution();
  }
  bool ShowBalanceReport() override {
    ++reports;
    return reportWritten;
  }
  void CopyPlotWindow() override { ++plotCopies; }

  std::function<bool(Project&, BalanceSolution&)> solve = [](Project& m, BalanceSolution& s) {
    return orvella::CalcBalanceSolution(m, s);
  };
  bool weightsChecked = true;
  bool reportEnabled = false;
  int solutions = 0, reports = 0, plotCopies = 0;
  bool reportWritten = true;  // false: the report file could not be written
  Project* model = nullptr;
  BalanceSolution* solution = nullptr;
  frmSolution* window = nullptr;
};

}  // namespace orvella::test
