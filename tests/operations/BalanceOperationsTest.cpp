/*
 * Drives BalanceOperations through a fake window that records what it is asked to do, and checks
 * step changes, saving, pausing, clearing and runout against the model, the run state and the
 * project file. Each test builds a fresh Operations fixture. Stored() reads the file back through
 * a second Project, so the assertions see what reached the disk rather than the model's memory.
 */
#include "mainwindow/core/BalanceOperations.h"

#include <gtest/gtest.h>

#include <functional>

#include "mainwindow/core/AcquisitionControl.h"
#include "mainwindow/core/StepRules.h"
#include "model/ProjectFiles.h"
#include "tests/operations/OperationsFixture.h"

namespace orvella::test {
namespace {

// Records what the operations asked of the window.
struct FakeWindows : StepWindows {
  bool WeightsWindowOpen() const override { return weightsOpen; }
  bool SolutionWindowOpen() const override { return solutionOpen; }
  void ShowWeightsWindow() override { weightsOpen = true; }
  void CloseWeightsWindow() override { weightsOpen = false; }
  void CloseSolutionWindow() override { solutionOpen = false; }
  // Counts each call and answers with dataComplete, so a test can make the check fail and see that
  // no solution is computed.
  bool CheckSolutionData() override {
    ++checks;
    return dataComplete;
  }
  // Computing a solution also marks the solution window open, which a later click on a weight row
  // is expected to close.
  void CalcBalanceSolution() override {
    ++solutions;
    solutionOpen = true;
  }
  void PlotTheData() override { ++plots; }
  void RefreshDataGrid() override { ++gridRefreshes; }
  void MarkCurrentStep() override { ++marks; }
  void SetStepToolTips(const std::string& clear, const std::string& save) override {
    clearTip = clear, saveTip = save;
  }
  void SetClearRunEnabled(bool e) override { clearEnabled = e; }
  void SetRunTitle(const std::string& t) override { title = t; }
  void PauseStateChanged(Long colour) override { pauseColour = colour; }
  void RunoutCompChanged(bool on) override { runoutOn = on; }

  // Both windows start closed and the data starts complete, so the first click on a solution row
  // computes without any setup.
  bool weightsOpen = false, solutionOpen = false, dataComplete = true;
  int checks = 0, solutions = 0, plots = 0, gridRefreshes = 0, marks = 0;
  std::string clearTip, saveTip, title;
  bool clearEnabled = false, runoutOn = false;
  // -1 is never passed by the operations in these tests, so a changed value shows that the view
  // was told of a pause.
  Long pauseColour = -1;
};

struct Operations : OperationsFixture {
  FakeWindows view;
  // view is declared before ops, so it is constructed before it is handed to ops.
  BalanceOperations ops{model, run, view};

  // The run results as stored in the file.
  RunDataRecord Stored() {
    // A second Project over the same ui, files and clock, pointed at the same path. Loading parts
    // 1 and 2 therefore reflects only what was written to the file.
    Project other(ui, files, clock, model.ProgramFolder);
    other.ProjectPath = model.ProjectPath;
    LoadProjectPart(other, 1);
    LoadProjectPart(other, 2);
    return other.RunData;
  }
  // With Averages at 5, as the case tables assume, an avgCount of 5 counts as a full average and 4
  // does not.
  void Acquiring(int avgCount) { run = RunStateOf(true, true, avgCount); }
};

TEST(BalanceOperations, SolutionRowsComputeWithTrimModeAndWeightRowsSwapWindows) {
  Operations f;
  // Rows 3 and 5 are solution rows. Row 3 computes with trim mode off, and row 5 computes with
  // trim mode on and makes step 5 current.
  f.ops.RowClicked(3);
  EXPECT_FALSE(f.model.Run().TrimMode());
  EXPECT_EQ(f.view.solutions, 1);
  EXPECT_FALSE(f.view.clearEnabled);
  f.ops.RowClicked(5);
  EXPECT_TRUE(f.model.Run().TrimMode());
  EXPECT_EQ(f.view.solutions, 2);
  EXPECT_EQ(f.model.RunData.CurrentStep, 5);

  // A weight row with the solution window open closes it and opens the weights.
  f.ops.RowClicked(1);
  EXPECT_FALSE(f.view.solutionOpen);
  EXPECT_TRUE(f.view.weightsOpen);
  // Missing data: the step is entered, nothing is computed.
  f.view.dataComplete = false;
  f.ops.RowClicked(3);
  EXPECT_EQ(f.model.RunData.CurrentStep, 3);
  EXPECT_EQ(f.view.solutions, 2);
  EXPECT_TRUE(f.view.weightsOpen) << "the weights window stays without a solution";
  // A run row closes both windows, enables Clear and titles the grid.
  f.Record(1, 1500, 0.25f, 90);
  f.ops.RowClicked(2);
  EXPECT_FALSE(f.view.weightsOpen);
  EXPECT_TRUE(f.view.clearEnabled);
  EXPECT_EQ(f.view.title.substr(0, 23), "Trial Run 1  1500.0 RPM");
  EXPECT_EQ(f.view.clearTip, "Erase Vibration Data - Trial Run 1");
  EXPECT_EQ(f.view.saveTip, "Save Vibration Data - Trial Run 1");
}

TEST(BalanceOperations, StepChangeWithAcquisitionOffLoadsTheRunsBlocks) {
  Operations f;
  f.model.RunData.CurrentStep = 2;
  f.model.WaveBlock.at(1, 2) = 0.75f;
  f.model.SpectrumBlock.at(3, 2) = 0.5f;
  // Part 3 holds the blocks of the current step, so GoToStep(2) can load them back. Step 0 has
  // nothing stored, so its cell reads 0.
  SaveProjectPart(f.model, 3);
  f.ops.GoToStep(0);
  EXPECT_EQ(f.model.WaveBlock.at(1, 2), 0.0f);
  f.ops.GoToStep(2);
  EXPECT_EQ(f.model.WaveBlock.at(1, 2), 0.75f);
  EXPECT_EQ(f.model.SpectrumBlock.at(3, 2), 0.5f);
  EXPECT_GE(f.view.plots, 2);

  // While acquiring the blocks are cleared for the cycle to refill.
  f.run.Switch(true);
  f.ops.GoToStep(2);
  EXPECT_EQ(f.model.WaveBlock.at(1, 2), 0.0f);
}

TEST(BalanceOperations, LeavingARunWhileAcquiringSavesOnlyAFullAverage) {
  struct Case {
    int planes, from, to, avgCount;
    bool go, saved;
  };
  // Here from and to are steps, and the slot written is SlotOfStep(from). The last two cases show
  // that with seven planes step 14 is still saved on leaving but step 16 is not.
  const Case cases[] = {
      {1, 2, 4, 5, true, true},     // full average: saved and paused
      {1, 2, 4, 4, true, false},    // average not full
      {1, 2, 4, 5, false, false},   // paused
      {1, 4, 0, 5, true, true},     // trim run of one plane (step 4 <= 14)
      {7, 14, 15, 5, true, true},   // trial run 7
      {7, 16, 15, 5, true, false},  // the trim run of seven planes is not included
  };
  for (const auto& c : cases) {
    Operations f;
    f.MakeProject(c.planes);
    SCOPED_TRACE(testing::Message() << c.planes << " planes " << c.from << "->" << c.to);
    f.model.RunData.CurrentStep = static_cast<Integer>(c.from);
    f.Acquiring(c.avgCount);
    // Pauses the run, so acquisition stays on while its go flag is off.
    if (!c.go) f.run.TogglePause(false);
    const int slot = SlotOfStep(c.from);
    f.Record(slot, 1800, 0.4f, 30);
    f.ops.GoToStep(c.to);
    // Each case starts from a fresh fixture, so a nonzero stored RPM can only come from the save
    // made on leaving the step.
    EXPECT_EQ(f.Stored().Results[slot].RPM, c.saved ? 1800.0f : 0.0f);
    if (c.saved) {
      EXPECT_FALSE(f.model.Run().AcqContinue()) << "the display freezes on the saved data";
      EXPECT_EQ(f.view.pauseColour, 0x0000FF);
    }
    EXPECT_EQ(f.model.RunData.CurrentStep, c.to);
    EXPECT_EQ(f.model.Run().AvgCount(), 0) << "the next run starts a new average";
  }
}

TEST(BalanceOperations, SaveDataCommitsTheRunAndPauses) {
  Operations f;
  f.model.RunData.CurrentStep = 2;
  f.Acquiring(5);
  f.Record(1, 1790, 0.3f, 45);
  f.model.WaveBlock.at(10, 2) = 1.25f;
  // Counts are taken before the save, so the test can check that it adds exactly one plot and one
  // grid refresh.
  const int plots = f.view.plots, grids = f.view.gridRefreshes;
  f.ops.cmdSave_Click();
  EXPECT_EQ(f.Stored().Results[1].Amp1x[2], 0.3f);
  EXPECT_FALSE(f.model.Run().AcqContinue());
  // The display stops with the run as saved.
  EXPECT_EQ(f.view.plots, plots + 1);
  EXPECT_EQ(f.view.gridRefreshes, grids + 1);
  EXPECT_EQ(f.view.title, RunTitleText(f.model, 2));
  EXPECT_NE(f.view.title.find("1790.0 RPM"), std::string::npos) << f.view.title;
  f.model.WaveBlock.at(10, 2) = 0;
  // Reloading part 3 after zeroing the cell shows that the save wrote the blocks and not only the
  // results.
  LoadProjectPart(f.model, 3);
  EXPECT_EQ(f.model.WaveBlock.at(10, 2), 1.25f);
  // Saving while paused stays paused.
  f.ops.cmdSave_Click();
  EXPECT_FALSE(f.model.Run().AcqContinue());
}

// Saving pauses; moving on to the next run while paused lets the averaging
// counters fill without a block going into that run. Its stored run must not
// be overwritten from that empty average, the status line says how to go on,
// and continuing starts the run's average afresh.
TEST(BalanceOperations, WhilePausedNoRunIsSavedAndContinuingStartsAFreshAverage) {
  Operations f;
  f.model.RunData.CurrentStep = 2;
  f.Record(1, 1710, 0.3f, 6);
  f.model.WaveBlock.at(10, 2) = 0.75f;
  SaveProjectParts(f.model, {2, 3});  // trial run 1 as recorded earlier

  f.model.RunData.CurrentStep = 0;
  f.Acquiring(5);
  // Saving at step 0 with a full average pauses acquisition and sets the status line to the paused
  // text.
  f.ops.cmdSave_Click();
  EXPECT_FALSE(f.model.Run().AcqContinue());
  const std::string paused = "Acquisition paused: press Pause / Continue Acquisition to continue.";
  EXPECT_EQ(f.ui.status, paused);

  f.ops.GoToStep(2);
  for (int i = 0; i < 5; ++i) f.run.AdvanceAverage(5);  // counted on while paused
  // Save stays disabled because acquisition is paused, even though the counter reached 5.
  EXPECT_FALSE(UpdateControlStates(f.model).saveEnabled);
  // Clicking Save anyway leaves the stored 1710 RPM and the stored blocks untouched.
  f.ops.cmdSave_Click();
  EXPECT_EQ(f.Stored().Results[1].RPM, 1710.0f);
  LoadProjectPart(f.model, 3);
  EXPECT_EQ(f.model.WaveBlock.at(10, 2), 0.75f) << "the stored blocks are kept";

  // Continuing clears both AvgCount and AvgIndex. The second call pauses again and restores the
  // status text.
  f.ops.PauseContinue();
  EXPECT_TRUE(f.model.Run().AcqContinue());
  EXPECT_EQ(f.model.Run().AvgCount(), 0);
  EXPECT_EQ(f.model.Run().AvgIndex(), 0);
  f.ops.PauseContinue();
  EXPECT_EQ(f.ui.status, paused);
}

// A save that does not reach the disk is reported once, whichever command
// made it; nothing is reported while the disk takes the writes.
TEST(BalanceOperations, AFailedSaveIsReportedOnce) {
  struct Case {
    const char* what;
    int step;
    std::function<void(Operations&)> act;
  };
  const Case cases[] = {
      {"trial weights", 1, [](Operations& f) { f.ops.WriteTrialRun(); }},
      {"clear run", 2, [](Operations& f) { f.ops.cmdClearRun_Click(); }},
      {"erase all", 2, [](Operations& f) { f.ops.cmdClearALL_Click(); }},
      {"runout", 2, [](Operations& f) { f.ops.SaveRunout(); }},
  };
  for (const auto& c : cases) {
    // Each command runs once with writes succeeding and once with them failing, each time on a
    // fresh fixture.
    for (bool fail : {false, true}) {
      Operations f;
      f.model.RunData.CurrentStep = static_cast<Integer>(c.step);
      // Answers yes to any question, so commands that ask first, such as erase all, go on to
      // write.
      f.ui.answer = true;
      f.files.failWrites = fail;
      c.act(f);
      if (fail) {
        ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
        // The message names the project path with the .orv extension added.
        EXPECT_EQ(f.ui.messages[0], "Unable to save the project in " + f.Path("Rotor") + ".orv.")
            << c.what;
      } else {
        EXPECT_TRUE(f.ui.messages.empty()) << c.what << ": " << f.ui.messages.front();
      }
    }
  }
}

TEST(BalanceOperations, EraseAllAsksAndClearsEverySlotInMemoryAndFile) {
  Operations f;
  f.MakeProject(2);
  // Each slot is recorded at step twice its number, and that step's blocks are saved as part 3
  // under the step.
  for (int slot = 0; slot <= 3; ++slot) {
    f.model.RunData.CurrentStep = static_cast<Integer>(2 * slot);
    f.Record(slot, 1800 + slot, 0.5f, 10);
    f.model.WaveBlock.at(1, 2) = 2.0f;
    SaveProjectPart(f.model, 3);
  }
  // Part 2 is where Stored() reads run results from, written once after all four slots are
  // recorded.
  SaveProjectPart(f.model, 2);
  f.model.RunData.CurrentStep = 4;

  // Declining asks exactly one question and leaves the results and the current step as they were.
  f.ui.answer = false;
  f.ops.cmdClearALL_Click();
  ASSERT_EQ(f.ui.questions.size(), 1u);
  EXPECT_EQ(f.ui.questions[0],
            "WARNING - All vibration data will be Erased.\nDo you wish to continue?");
  EXPECT_EQ(f.model.RunData.Results[1].RPM, 1801.0f);
  EXPECT_EQ(f.model.RunData.CurrentStep, 4);

  f.ui.answer = true;
  f.ops.cmdClearALL_Click();
  // Confirming resets the current step to 0 and clears every slot's results and stamps, both in
  // memory and in the file.
  EXPECT_EQ(f.model.RunData.CurrentStep, 0);
  const auto stored = f.Stored();
  for (int slot = 0; slot < kRunSlots; ++slot) {
    EXPECT_EQ(f.model.RunData.Results[slot].RPM, 0.0f);
    EXPECT_EQ(f.model.RunData.Results[slot].Amp1x[2], 0.0f);
    EXPECT_EQ(stored.Results[slot].RPM, 0.0f);
    EXPECT_EQ(stored.Stamps[slot].RPM, 0.0f);
  }
  // The blocks saved earlier for each recorded step must read 0 after erase all.
  for (int step : {0, 2, 4, 6}) {
    f.model.RunData.CurrentStep = static_cast<Integer>(step);
    LoadProjectPart(f.model, 3);
    EXPECT_EQ(f.model.WaveBlock.at(1, 2), 0.0f) << "blocks of step " << step;
  }
}

TEST(BalanceOperations, ClearRunErasesOnlyTheCurrentRun) {
  Operations f;
  f.Record(0, 1700, 0.2f, 5);
  f.Record(1, 1710, 0.3f, 6);
  f.model.RunData.CurrentStep = 2;
  // Step 2 maps to slot 1, so only that slot is cleared, in memory and in the file. No
  // confirmation is asked.
  f.ops.cmdClearRun_Click();
  EXPECT_EQ(f.model.RunData.Results[1].RPM, 0.0f);
  EXPECT_EQ(f.model.RunData.Results[0].RPM, 1700.0f);
  EXPECT_EQ(f.Stored().Results[0].RPM, 1700.0f);
  EXPECT_EQ(f.view.gridRefreshes, 1);
  EXPECT_TRUE(f.ui.questions.empty());
}

TEST(BalanceOperations, RunoutIsRecordedAndToggled) {
  Operations f;
  f.Record(0, 300, 0.05f, 200);
  // SaveRunout writes slot 0's channel 2 amplitude and phase into the set-up, which part 1 holds.
  f.ops.SaveRunout();
  Project stored(f.ui, f.files, f.clock, f.model.ProgramFolder);
  stored.ProjectPath = f.model.ProjectPath;
  LoadProjectPart(stored, 1);
  EXPECT_DOUBLE_EQ(stored.ProjectSetup.Channels.RunoutAmp[2], 0.05f);
  EXPECT_DOUBLE_EQ(stored.ProjectSetup.Channels.RunoutPhase[2], 200.0f);
  EXPECT_EQ(stored.ProjectSetup.Channels.RunoutAmp[1], 0.0) << "the tach has no runout";

  // Toggling computes nothing while the solution window is closed, and recomputes exactly once
  // when it is open.
  f.ops.ToggleRunoutComp();
  EXPECT_TRUE(f.model.Run().RunoutCompOn());
  EXPECT_TRUE(f.view.runoutOn);
  EXPECT_EQ(f.view.solutions, 0);
  f.view.solutionOpen = true;
  f.ops.ToggleRunoutComp();
  EXPECT_FALSE(f.view.runoutOn);
  EXPECT_EQ(f.view.solutions, 1) << "a shown solution is recomputed";
}

}  // namespace
}  // namespace orvella::test
