// The operation "Balance from Stored Coefficients": a machine balanced once
// is balanced again from its initial run alone, with influence coefficients
// stored from an earlier trial solution. The mode lists four steps of the
// procedure (the initial run, the solution from the stored coefficients at
// 2P+1, the trim run and the trim solution), records its runs in the usual
// slots (initial run 0, trim run P+1), so the project file is the same as
// for the procedure, and keeps the chosen file in the project's companion
// (NAME.balx, key "stored_coefficients") so a reopened project resumes in
// the mode.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "balance/StoredCoefficients.h"
#include "model/Project.h"

namespace orvella {

struct StoredCoefficientMode {
  bool on = false;
  std::string file;  // the coefficients file chosen
  StoredCoefficients coefficients;
  // Run speeds the operator agreed to use the coefficients at although they
  // are more than 5 % away from the coefficients' speed; not kept.
  std::set<float> acceptedRpm;
};

// The caption of the solution step (2P+1) in the mode.
extern const char* const kStoredSolutionCaption;

// The steps the mode lists, in order: 0, 2P+1, 2P+2, 2P+3.
std::vector<int> StoredModeSteps(const Project& m);
bool IsStoredModeStep(const Project& m, int step);

// Reads a coefficients file through the project's file store and checks it
// against the project's planes and response channels. Returns the
// coefficients, or nothing after telling the operator why (a refusal names
// the difference). When the initial run is recorded more than 5 % away
// from the coefficients' speed the operator is asked first; No refuses.
std::optional<StoredCoefficients> ReadStoredCoefficients(Project& m, const std::string& file,
                                                         std::set<float>* acceptedRpm = nullptr);

// Chooses the mode with the coefficients in `file`: true with `mode` on and
// kept in the companion file; false, with `mode` unchanged, when the file
// was refused.
bool EnterStoredMode(Project& m, StoredCoefficientMode& mode, const std::string& file);
// Back to the procedure; the companion file keeps that too.
void LeaveStoredMode(Project& m, StoredCoefficientMode& mode);
// The mode the project's companion file keeps. A file that can no longer be
// used is told to the operator and the procedure is shown; the companion
// file is left as it is (the file may be on a drive not mounted now).
StoredCoefficientMode ResumeStoredMode(Project& m);
// After the set-up changed: false (operator told, mode off and kept so)
// when the coefficients no longer fit the project.
bool StoredModeStillFits(Project& m, StoredCoefficientMode& mode);

// CheckSolutionData of the mode: the initial run, and in trim mode the trim
// run, must be recorded; otherwise the missing-data message lists them.
bool CheckStoredSolutionData(Project& m);

// The question asked when the run the solution corrects (the initial run,
// or the trim run in trim mode) is more than 5 % away from the
// coefficients' speed; "" when it is not or the run is not recorded.
std::string StoredSpeedQuestion(const Project& m, const StoredCoefficients& k);

// The solution of the current step from the mode's coefficients with the
// solver options applied: asks the speed question (once per run speed) and
// solves; false after the operator's messages or a No.
bool CalcStoredModeSolution(Project& m, StoredCoefficientMode& mode, const SolverOptions& options,
                            BalanceSolution& s, SolverOutcome& outcome);

}  // namespace orvella
