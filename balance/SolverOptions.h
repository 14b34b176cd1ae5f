// The correction options beside the least-squares solution: the worst-sensor
// (min-max) corrections, a maximum correction mass per plane and a weight per
// sensor. They act on a solution already computed (its influence
// coefficients and response vectors) and replace its corrections, expected
// results and splits.
#pragma once

#include <map>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "balance/MinMaxSolver.h"

namespace orvella {

struct SolverOptions {
  bool minMax = false;            // minimise the worst sensor
  std::vector<double> maxWeight;  // per plane (index plane - 1); 0: no limit
  // Per channel (index channel - 1; a missing entry weighs 1): how much a
  // sensor counts. Least squares minimises sum w |r|^2 (2 counts a sensor
  // twice), the worst-sensor solver max w |r|; 0 leaves the sensor out.
  std::vector<double> sensorWeight;
  // Per speed K (1 is the project's own runs): channel weights that replace
  // sensorWeight's entries for that speed (a negative entry keeps them).
  std::map<int, std::vector<double>> speedSensorWeight;

  bool Limited() const {
    for (double w : maxWeight)
      if (w > 0) return true;
    return false;
  }
  // The weights of speed K per channel (index channel - 1, 8 entries).
  std::vector<double> SensorWeightsFor(int speed) const;
  // Some sensor of speed K weighs other than 1.
  bool Weighted(int speed = 1) const;
  bool Used() const { return minMax || Limited() || Weighted(); }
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
  double lowerBound = 0;      // min-max only: no correction within the limits does better
  std::vector<bool> binding;  // per plane: its limit holds the correction back
  // The project's Goodman option is on but the min-max solver replaced it.
  bool goodmanSetAside = false;
  // The project's Goodman option is on but least squares was solved anew,
  // within the weight limits or with the sensor weights, without it.
  bool goodmanReplaced = false;
};

// What the window and the report say when both the Goodman option and the
// worst-sensor solver are on.
inline constexpr const char* kGoodmanSetAsideText =
    "Goodman weighting not used: the worst sensor is minimised instead";
inline constexpr const char* kGoodmanReplacedText =
    "Goodman weighting not used: least squares is solved within the limits and sensor weights";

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
// that the corrections act on (per position). With sensor weights the
// least-squares corrections are those of the weighted sum of squares (one
// plane: the weighted average of the per-sensor corrections). Corrections
// that break a limit are replaced by the least-squares optimum within the
// limits (one plane: pulled back onto its limit, which is that optimum). The
// worst-sensor answer never has a (weighted) worst residual above that of
// least squares within the limits.
SolverOutcome ApplySolverOptions(const Project& m, BalanceSolution& s,
                                 const std::vector<Complex>& reference, const SolverOptions& o);

// The problem the options solve: the positions the solution uses (not
// excluded, weighing more than 0) with their influence coefficients and
// the solution's reference response; `weights` receives each row's weight.
// Without limits.
MinMaxProblem SolutionProblem(const Project& m, const BalanceSolution& s, const SolverOptions& o,
                              std::vector<double>& weights);

// The corrections as complex weights, per plane.
std::vector<Complex> CorrectionsOf(const Project& m, const BalanceSolution& s);

}  // namespace orvella
