// The operation "Balance from Stored Coefficients" headless: the steps it
// lists, the files it refuses, the speed question, what the companion file
// keeps, the data its solutions need and the corrections they give.
#include "mainwindow/core/StoredMode.h"

#include <gtest/gtest.h>

#include <functional>

#include "mainwindow/core/BalanceOperations.h"
#include "mainwindow/core/StepRules.h"
#include "model/BalxFile.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::Cplx;
using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// Written into the test store's file map by StoredJob, so erasing it from that map makes the file
// read as missing.
const std::string kFile = "/data/fan-coefficients.json";

// Two planes, two sensors: a trial-weight job on a linear machine stores
// its coefficients in kFile; then the runs are erased, as before a second
// balance of the same machine.
struct StoredJob {
  // Sensor j is read on channel j+2, as Record below shows.
  TestProject t{2, 2};
  LinearMachine machine{
      {Polar(2, 30), Polar(1.5, 200)},
      {{Polar(0.04, 40), Polar(0.015, 160)}, {Polar(0.012, 300), Polar(0.05, 80)}},
      {Polar(20, 0), Polar(20, 90)}};

  StoredJob() {
    // RecordTrialRuns fills the runs the solution needs. The coefficients of that solution, dated
    // by the fixed clock, are then written as text to kFile.
    machine.RecordTrialRuns(t);
    BalanceSolution s;
    EXPECT_TRUE(CalcBalanceSolution(t.m, s));
    Write(kFile, CoefficientsText(CoefficientsOfSolution(t.m, s, t.clock.Now().date)));
    // Every run slot and all trial weights are then cleared, so each test starts with only the
    // stored coefficients.
    for (int slot = 0; slot < kRunSlots; ++slot) ClearRun(t.m, slot);
    t.m.RunData.TrialWeights = {};
  }
  void Write(const std::string& file, const std::string& text) {
    // Bytes go straight into the store's map, without passing through WriteAll.
    t.files.files[file] = std::vector<std::uint8_t>(text.begin(), text.end());
  }
  // Records run `slot` as the machine answers with `installed` weights.
  void Record(int slot, const std::vector<Cplx>& unbalanceShift, const std::vector<Cplx>& installed,
              float rpm = 1800) {
    // Each sensor reads the machine's response to the installed weights, plus the shift given for
    // that sensor.
    for (int j = 0; j < 2; ++j)
      t.SetReading(slot, j + 2,
                   machine.Reading(j, installed) + unbalanceShift[static_cast<std::size_t>(j)]);
    // The speed defaults to 1800, the coefficients' speed, so no speed question is asked unless a
    // test passes another value.
    t.m.RunData.Results[slot].RPM = rpm;
  }
  std::string Balx() const {
    const std::string name = BalxFileName(t.m);
    // Empty text when no companion file has been written, so tests can check that nothing was
    // kept.
    return t.files.Exists(name) ? t.files.Text(name) : "";
  }
};

TEST(StoredModeSteps, ListOnlyTheInitialRunTheStoredSolutionAndTheTrim) {
  for (int planes : {1, 2, 7}) {
    TestProject t(planes, 2);
    // Stored mode lists step 0, the trial solution step p+1, the trim run p+2 and the trim
    // solution p+3. Two planes, for example, give steps 0, 5, 6 and 7.
    const int p = 2 * planes;
    EXPECT_EQ(StoredModeSteps(t.m), (std::vector<int>{0, p + 1, p + 2, p + 3}));
    // The trim run is made current, so row 2 must be marked.
    t.m.RunData.CurrentStep = static_cast<Integer>(p + 2);
    const auto rows = OperationRows(t.m, true);
    ASSERT_EQ(rows.size(), 4u) << planes;
    const char* captions[] = {"Initial Run", "Stored Solution", "Trim Run", "Trim Solution"};
    for (int r = 0; r < 4; ++r) {
      const int step = StoredModeSteps(t.m)[static_cast<std::size_t>(r)];
      EXPECT_EQ(rows[r].number, std::to_string(step));
      EXPECT_EQ(rows[r].caption, captions[r]);
      EXPECT_EQ(rows[r].current, r == 2);
      // StepOfRow and RowOfStep must map between the four rows and their steps in both directions.
      EXPECT_EQ(StepOfRow(t.m, true, r), step);
      EXPECT_EQ(RowOfStep(t.m, true, step), r);
    }
    // A row past the four listed maps to -1.
    EXPECT_EQ(StepOfRow(t.m, true, 4), -1);
    EXPECT_EQ(RowOfStep(t.m, true, 1), -1);  // a trial weight is not listed
    // Without stored mode, step 1 is listed again, as row 1.
    EXPECT_EQ(RowOfStep(t.m, false, 1), 1);
    const auto items = OperationMenuItems(t.m, true);
    // Only steps of the mode, up to the trim solution, are visible in the menu.
    for (int i = 0; i < kOperationNames; ++i)
      EXPECT_EQ(items[i].visible, IsStoredModeStep(t.m, i) && i <= p + 3) << planes << " " << i;
    EXPECT_TRUE(items[p + 2].checked);
    EXPECT_EQ(items[p + 1].caption, "Stored Solution");
    // The procedure itself is unchanged.
    EXPECT_EQ(OperationRows(t.m).size(), static_cast<std::size_t>(p + 4));
    EXPECT_EQ(OperationRows(t.m)[p + 1].caption, "Trial Solution");
  }
}

TEST(EnterStoredMode, RefusesFilesThatDoNotFitAndKeepsTheModeAsItWas) {
  struct Case {
    const char* name;
    std::function<void(StoredJob&)> spoil;
    std::string message;
  };
  const std::string head = "The stored coefficients do not fit this project: ";
  const Case cases[] = {
      {"missing file", [](StoredJob& j) { j.t.files.files.erase(kFile); },
       "Unable to read " + kFile + "."},
      {"not JSON", [](StoredJob& j) { j.Write(kFile, "coefficients?"); },
       kFile + " holds no stored coefficients: not JSON: "},
      {"three planes now", [](StoredJob& j) { j.t.m.RunData.PlaneCount = 3; },
       head + "they are for 2 balance plane(s), the project has 3."},
      {"other units on channel 3",
       [](StoredJob& j) { j.t.m.ProjectSetup.Channels.ChannelType[3] = kVelocity; },
       head + "Channel 3 is of type"},
      {"renamed sensor", [](StoredJob& j) { j.t.m.ProjectSetup.Channels.ChannelName[2] = "DE"; },
       head + "Channel 2 is named \"Brg 2\" in the coefficients, \"DE\" here."},
  };
  for (const auto& c : cases) {
    // Each refusal is tried with the mode first off and first on; on and file must both stay as
    // they were.
    for (bool wasOn : {false, true}) {
      StoredJob job;
      c.spoil(job);
      // Derived factors are recomputed after the spoil, so a changed channel type or plane count
      // is in force for the check.
      UpdateDerivedFactors(job.t.m);
      StoredCoefficientMode mode;
      mode.on = wasOn;
      mode.file = "/data/earlier.json";
      EXPECT_FALSE(EnterStoredMode(job.t.m, mode, kFile)) << c.name;
      EXPECT_EQ(mode.on, wasOn) << c.name;
      EXPECT_EQ(mode.file, "/data/earlier.json") << c.name;
      ASSERT_EQ(job.t.ui.messages.size(), 1u) << c.name;
      // rfind from position 0 tests only that the message starts with the expected text; any
      // detail after it may vary.
      EXPECT_EQ(job.t.ui.messages[0].rfind(c.message, 0), 0u)
          << c.name << ": " << job.t.ui.messages[0];
      EXPECT_EQ(job.Balx(), "") << c.name;  // nothing kept
    }
  }
}

TEST(EnterStoredMode, AsksBeforeUsingCoefficientsFromAnotherSpeed) {
  for (bool yes : {false, true}) {
    StoredJob job;
    job.Record(0, {0, 0}, {0, 0}, 1900);  // 5.6 % above the coefficients' 1800
    // The recording operator gives this reply to any question it is asked.
    job.t.ui.answer = yes;
    StoredCoefficientMode mode;
    EXPECT_EQ(EnterStoredMode(job.t.m, mode, kFile), yes);
    ASSERT_EQ(job.t.ui.questions.size(), 1u);
    EXPECT_EQ(job.t.ui.questions[0],
              "The initial run was made at 1900. RPM, the stored coefficients at 1800. "
              "RPM.\nUse the stored coefficients anyway?");
    EXPECT_EQ(mode.on, yes);
    if (!yes) continue;
    // The answer holds for that run: the solution does not ask again.
    job.t.m.RunData.CurrentStep = 5;
    BalanceSolution s;
    SolverOutcome outcome;
    EXPECT_TRUE(CalcStoredModeSolution(job.t.m, mode, {}, s, outcome));
    // Still one question: the one asked on entering the mode.
    EXPECT_EQ(job.t.ui.questions.size(), 1u);
  }
  // Within 5 %, and with no initial run yet, nothing is asked.
  for (float rpm : {1889.0f, 0.0f}) {
    StoredJob job;
    if (rpm > 0) job.Record(0, {0, 0}, {0, 0}, rpm);
    StoredCoefficientMode mode;
    EXPECT_TRUE(EnterStoredMode(job.t.m, mode, kFile));
    EXPECT_TRUE(job.t.ui.questions.empty()) << rpm;
  }
}

TEST(StoredModeFile, TheCompanionKeepsTheModeAndAReopenedProjectResumesIt) {
  StoredJob job;
  // A companion that already holds solver options is written first, so the test can check they
  // survive the mode being stored.
  job.Write(BalxFileName(job.t.m),
            R"({"format": "orvella-balx", "version": 1, "solver": {"method": "minmax"}})");
  StoredCoefficientMode mode;
  ASSERT_TRUE(EnterStoredMode(job.t.m, mode, kFile));
  const auto kept = nlohmann::json::parse(job.Balx());
  EXPECT_EQ(kept["stored_coefficients"]["mode"], "stored");
  EXPECT_EQ(kept["stored_coefficients"]["file"], kFile);
  EXPECT_EQ(kept["solver"]["method"], "minmax");  // other options stay

  // ResumeStoredMode rebuilds the mode from the companion and rereads the coefficients, which give
  // 2 planes.
  StoredCoefficientMode resumed = ResumeStoredMode(job.t.m);
  EXPECT_TRUE(resumed.on);
  EXPECT_EQ(resumed.file, kFile);
  EXPECT_EQ(resumed.coefficients.planes, 2);
  EXPECT_TRUE(job.t.ui.messages.empty());

  // Leaving the mode keeps the entry in the companion and sets its mode to procedure, as checked
  // below.
  LeaveStoredMode(job.t.m, resumed);
  EXPECT_FALSE(resumed.on);
  EXPECT_FALSE(ResumeStoredMode(job.t.m).on);
  EXPECT_EQ(nlohmann::json::parse(job.Balx())["stored_coefficients"]["mode"], "procedure");

  // A file that is gone when the project opens again: told, procedure shown,
  // the companion left as it was.
  ASSERT_TRUE(EnterStoredMode(job.t.m, mode, kFile));
  // Kept so the test can check that a failed resume leaves the companion unchanged.
  const std::string before = job.Balx();
  job.t.files.files.erase(kFile);
  EXPECT_FALSE(ResumeStoredMode(job.t.m).on);
  ASSERT_EQ(job.t.ui.messages.size(), 1u);
  EXPECT_EQ(job.t.ui.messages[0], "This project is balanced from the stored coefficients in " +
                                      kFile + ", which can not be used now:\nUnable to read " +
                                      kFile + ".\nThe balance procedure is shown instead.");
  EXPECT_EQ(job.Balx(), before);
}

TEST(StoredModeFile, AChangedSetUpThatNoLongerFitsLeavesTheMode) {
  StoredJob job;
  StoredCoefficientMode mode;
  ASSERT_TRUE(EnterStoredMode(job.t.m, mode, kFile));
  EXPECT_TRUE(StoredModeStillFits(job.t.m, mode));
  // Dropping to one plane means the two-plane coefficients no longer fit.
  job.t.m.RunData.PlaneCount = 1;
  EXPECT_FALSE(StoredModeStillFits(job.t.m, mode));
  // The failed check turns the mode off itself and records that, since ResumeStoredMode below
  // finds it off.
  EXPECT_FALSE(mode.on);
  EXPECT_FALSE(ResumeStoredMode(job.t.m).on);
  ASSERT_EQ(job.t.ui.messages.size(), 1u);
  EXPECT_NE(job.t.ui.messages[0].find("they are for 2 balance plane(s), the project has 1."),
            std::string::npos);
}

TEST(CheckStoredSolutionData, NeedsOnlyTheRunTheSolutionCorrects) {
  const std::string trial =
      "A Trial Balance Solution can not be calculated.\nThe following Balance Operation(s) are "
      "missing data:\n";
  const std::string trim =
      "A Trim Balance Solution can not be calculated.\nThe following Balance Operation(s) are "
      "missing data:\n";
  struct Case {
    const char* name;
    bool trimMode;
    std::vector<int> recorded;
    std::string message;
  };
  const Case cases[] = {
      {"initial run alone, no trial runs or weights", false, {0}, ""},
      {"nothing recorded", false, {}, trial + "\n  Initial Run"},
      {"trim without its run", true, {0}, trim + "\n  Trim Run"},
      {"trim with both runs", true, {0, 3}, ""},
  };
  for (const auto& c : cases) {
    StoredJob job;
    // Each listed slot is recorded at 1800 RPM, with no shift and no weights.
    for (int slot : c.recorded) job.Record(slot, {0, 0}, {0, 0});
    // In trim mode the trim run in slot 3 is needed as well as the initial run.
    job.t.run.SetTrimMode(c.trimMode);
    EXPECT_EQ(CheckStoredSolutionData(job.t.m), c.message.empty()) << c.name;
    if (c.message.empty())
      EXPECT_TRUE(job.t.ui.messages.empty()) << c.name;
    else
      EXPECT_EQ(job.t.ui.messages, std::vector<std::string>{c.message}) << c.name;
  }
}

TEST(CalcStoredModeSolution, CorrectsANewUnbalanceFromTheInitialRunAloneAndTrimsTheRest) {
  StoredJob job;
  // The unbalance changed since the coefficients were measured.
  const std::vector<Cplx> shift{Polar(0.8, 250), Polar(1.1, 20)};
  // The initial run holds the machine's response with no weights, plus the shift.
  job.Record(0, shift, {0, 0});
  StoredCoefficientMode mode;
  ASSERT_TRUE(EnterStoredMode(job.t.m, mode, kFile));
  job.t.m.RunData.CurrentStep = 5;
  BalanceSolution s;
  SolverOutcome outcome;
  // Only the initial run and the stored coefficients are available here; no trial run exists.
  ASSERT_TRUE(CalcStoredModeSolution(job.t.m, mode, {}, s, outcome));
  ASSERT_TRUE(s.SolutionValid);
  std::vector<Cplx> c{testing::AsCplx(s.Corrections[1]), testing::AsCplx(s.Corrections[2])};
  // Installing the corrections must cancel the shifted response on both sensors to within 1e-3.
  for (int j = 0; j < 2; ++j)
    EXPECT_LT(std::abs(job.machine.Reading(j, c) + shift[static_cast<std::size_t>(j)]), 1e-3)
        << "sensor " << j;

  // Nine tenths of the corrections fitted; the trim solution with the same
  // coefficients asks for the tenth left.
  const std::vector<Cplx> fitted{0.9 * c[0], 0.9 * c[1]};
  // The trim run in slot 3 holds the response with 90 % of each correction installed.
  job.Record(3, shift, fitted);
  job.t.run.SetTrimMode(true);
  ASSERT_TRUE(CheckStoredSolutionData(job.t.m));
  ASSERT_TRUE(CalcStoredModeSolution(job.t.m, mode, {}, s, outcome));
  // Each trim correction must match a tenth of the first correction, to within a thousandth of its
  // size.
  for (int p = 1; p <= 2; ++p)
    EXPECT_LT(
        std::abs(testing::AsCplx(s.Corrections[p]) - 0.1 * c[static_cast<std::size_t>(p - 1)]),
        1e-3 * std::abs(c[static_cast<std::size_t>(p - 1)]));
  EXPECT_TRUE(job.t.ui.messages.empty());

  // A trim run far from the coefficients' speed asks; No computes nothing.
  job.Record(3, shift, fitted, 1500);
  // 1500 is about 17 % below 1800, so the question is asked; the operator answers No, and no
  // solution results.
  EXPECT_FALSE(CalcStoredModeSolution(job.t.m, mode, {}, s, outcome));
  EXPECT_EQ(job.t.ui.questions,
            std::vector<std::string>{"The trim run was made at 1500. RPM, the stored coefficients "
                                     "at 1800. RPM.\nUse the stored coefficients anyway?"});
}

// The main window's side of the operations, recording what it is asked.
struct Windows : StepWindows {
  // Counts calls, so a test can check whether a step opened the weights window.
  int weightsShown = 0;
  void ShowWeightsWindow() override { ++weightsShown; }
};

TEST(StoredModeOperations, StepsOutsideTheModeGoToTheInitialRun) {
  StoredJob job;
  Windows windows;
  BalanceOperations ops(job.t.m, job.t.run, windows);
  // In stored mode steps 1 to 4 are not listed, so a click on any of them sends the current step
  // back to 0.
  ops.SetStoredMode(true);
  for (int step : {1, 2, 3, 4}) {
    // Reset to 6 before each click, so the move to 0 can be seen.
    job.t.m.RunData.CurrentStep = 6;
    ops.RowClicked(step);
    EXPECT_EQ(job.t.m.RunData.CurrentStep, 0) << step;
  }
  // No weight step was opened, so the weights window never showed.
  EXPECT_EQ(windows.weightsShown, 0);
  // Steps 5 to 7 belong to the mode and become current as clicked.
  for (int step : {5, 6, 7}) {
    ops.RowClicked(step);
    EXPECT_EQ(job.t.m.RunData.CurrentStep, step);
  }
  // With the mode off, step 1 is a weight step again and opens the weights window once.
  ops.SetStoredMode(false);
  ops.RowClicked(1);
  EXPECT_EQ(job.t.m.RunData.CurrentStep, 1);
  EXPECT_EQ(windows.weightsShown, 1);
}

}  // namespace
}  // namespace orvella
