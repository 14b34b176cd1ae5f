// Least squares under weight limits: the complex corrections c that
// minimise the weighted sum of squared residuals
//     f(c) = sum_j w_j |(A c + b)_j|^2   subject to |c_p| <= W_p,
// a small convex problem (a second-order cone program). Scaling the
// unlimited least-squares corrections back until they fit is feasible but can
// leave f many times above this optimum; this solves the problem itself.
//
// Solved by a barrier method on the real and imaginary parts (Newton steps
// on t f - sum log(W_p^2 - |c_p|^2), t raised tenfold per centring). Every
// answer carries a lower bound on the optimum from the dual function at the
// multipliers of the last centring, so a caller (and a test) can see how far
// from optimal it is: sumSquares - lowerBound.
//
// Plain double-precision complex arithmetic, no Qt.
#pragma once

#include <vector>

#include "balance/MinMaxSolver.h"

namespace orvella {

struct LimitedLeastSquaresResult {
  std::vector<Complex> c;     // correction per plane (weight to add)
  double sumSquares = 0;      // f(c)
  double lowerBound = 0;      // no feasible c gives f below this
  std::vector<bool> binding;  // per plane: the correction sits on its limit
  bool converged = false;
};

// f(c); sensorWeights[j] (missing entries count 1) weighs position j.
double WeightedSumOfSquares(const MinMaxProblem& p, const std::vector<Complex>& c,
                            const std::vector<double>& sensorWeights = {});

// The optimum of f under the problem's limits (maxWeight; 0 or missing: no
// limit). A position of weight 0 is left out. When the planes cannot be told
// apart by the weighted positions (a singular system) and a plane has no
// limit, the answer is the one of least total mass.
LimitedLeastSquaresResult LeastSquaresUnderLimits(const MinMaxProblem& p,
                                                  const std::vector<double>& sensorWeights = {});

}  // namespace orvella
