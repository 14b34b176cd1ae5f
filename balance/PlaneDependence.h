// How well the balance planes are told apart by the sensors. Two planes
// whose weights move the sensors nearly alike make the least-squares
// corrections large and opposed (a big weight in one plane mostly undone by
// the other) while the residual hardly improves; leaving the weaker of the
// two out then gives far smaller weights for almost the same result.
//
// The figures are taken from the weighted influence matrix with each plane's
// column scaled to unit length, so that they describe the directions of the
// planes' effects and not their sizes:
// - the condition: largest over smallest singular value (1 for planes that
//   act on the sensors in perpendicular ways, without bound as two become
//   alike);
// - per plane, its independent share: the part of its effect that no
//   combination of the other planes can produce (1 all its own, 0 none).
//
// Plain double-precision complex arithmetic, no Qt.
#pragma once

#include <string>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "balance/SolverOptions.h"

namespace orvella {

// Planes act nearly alike when one keeps less than this share of its
// effect to itself.
inline constexpr double kNearlyAlikeShare = 0.25;

struct PlaneDependence {
  double condition = 1;
  std::vector<double> independent;  // per plane, 0..1
  bool nearlyAlike = false;
  // When nearlyAlike: the two planes (from 1) that act most alike, the
  // weaker of them (the one whose leaving out costs the least), and the
  // least-squares solution without it (within the same limits): its
  // corrections per plane (0 at the weaker plane) and predicted residuals per
  // position of the problem, with the sums of squares with and without it.
  int planeA = 0, planeB = 0, weaker = 0;
  std::vector<Complex> without;
  std::vector<Complex> withoutResiduals;
  double sumSquares = 0, withoutSumSquares = 0;
};

// The analysis of problem p (rows weighted by w; missing entries weigh 1)
// whose corrections are `current`.
PlaneDependence AnalysePlanes(const MinMaxProblem& p, const std::vector<double>& w,
                              const std::vector<Complex>& current);

// The analysis of a valid solution over the positions the solution uses
// (included and weighing more than 0), corrections as the solution holds
// them. Without a second plane the result is a single independent plane.
PlaneDependence PlaneDependenceOf(const Project& m, const BalanceSolution& s,
                                  const SolverOptions& o);

// The report section for planes acting nearly alike ("" otherwise): the
// pair, the figures per plane and the solution without the weaker plane
// with its expected results per response channel (all channels, as the
// report's expected results).
std::string PlaneDependenceSection(const Project& m, const BalanceSolution& s,
                                   const SolverOptions& o, const PlaneDependence& d);

}  // namespace orvella
