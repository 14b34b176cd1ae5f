// The correction options beside the least-squares solution: the worst-sensor
// (min-max) corrections and a maximum correction mass per plane. They act on
// a solution already computed (its influence coefficients and response
// vectors) and replace its corrections, expected results and splits.
#pragma once

#include <vector>

#include "balance/BalanceCalcs.h"
#include "balance/MinMaxSolver.h"

namespace orvella {

struct SolverOptions {
  bool minMax = false;            // minimise the worst sensor
  std::vector<double> maxWeight;  // per plane (index plane - 1); 0: no limit
  bool Limited() const {
    for (double w : maxWeight)
      if (w > 0) return true;
    return false;
  }
  bool Used() const { return minMax || Limited(); }
};

struct SolverOutcome {
  bool minMax = false;
  // Largest residual 1x amplitude over the included positions: of the
  // corrections chosen, and of the least-squares corrections as computed.
  double worst = 0;
  double leastSquaresWorst = 0;
  // Of the least-squares corrections within the same weight limits (as the
  // least-squares method with these limits chooses them): what a limited
  // worst-sensor answer is compared with. leastSquaresWorst without limits.
  double limitedLeastSquaresWorst = 0;
  double lowerBound = 0;  // min-max only: no correction within the limits does better
  // Least squares with limits: the factor the corrections were scaled by.
  double scaleFactor = 1;
  std::vector<bool> binding;  // per plane: its limit holds the correction back
  // The project's Goodman option is on but the min-max solver replaced it.
  bool goodmanSetAside = false;
};

// What the window and the report say when both the Goodman option and the
// worst-sensor solver are on.
inline constexpr const char* kGoodmanSetAsideText =
    "Goodman weighting not used: the worst sensor is minimised instead";

// The worst-sensor solver and Goodman's weighting exclude each other: the
// min-max corrections are the exact optimum of the goal Goodman's
// reweighting only approaches, and weighting the residuals would change
// what "worst" means. With min-max on, the Goodman option is set aside.
bool GoodmanSetAside(const Project& m, const SolverOptions& o);

// CalcBalanceSolution as the options need it: without Goodman's weighting
// while the worst-sensor solver is on (the project's option is left as it
// is), so the least-squares figures beside the min-max answer are plain
// least squares.
bool CalcBaseSolution(Project& m, BalanceSolution& s, const SolverOptions& o);

// The response vector each position is corrected from: the trim run in
// trim mode, else the initial run, or the run after the last kept trial
// weight.
std::vector<Complex> SolutionReference(const Project& m, const BalanceSolution& s);

// Replaces the corrections of a valid solution by the options' choice and
// recomputes its expected results and splits. `reference` is the response
// that the corrections act on (per position). Never returns corrections
// whose worst residual is above that of the least-squares corrections
// (scaled back to the limits when they break one).
SolverOutcome ApplySolverOptions(const Project& m, BalanceSolution& s,
                                 const std::vector<Complex>& reference, const SolverOptions& o);

// The corrections as complex weights, per plane.
std::vector<Complex> CorrectionsOf(const Project& m, const BalanceSolution& s);

}  // namespace orvella
