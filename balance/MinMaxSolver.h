// The worst-sensor (min-max, Chebyshev) correction: the complex weights c
// that minimise the largest residual |(A c + b)_j| over the response
// positions, each plane's correction optionally held to a maximum mass.
//
// The problem is a second-order cone program: minimise t subject to
// |(A c + b)_j| <= t and |c_p| <= W_p. It is solved by the barrier method
// (Newton steps with a backtracking line search on t s - sum log(t^2 -
// |r_j|^2) - sum log(W_p^2 - |c_p|^2), s raised tenfold per centring), whose
// barrier parameter 2m + L bounds the gap to the optimum after each centring
// by (2m + L) / s. Every answer carries a lower bound on the optimum taken
// from the dual multipliers of the last centring, so a caller (and a test)
// can see how far from optimal it is: worst - lowerBound.
//
// Plain double-precision complex arithmetic, no Qt.
#pragma once

#include <complex>
#include <vector>

namespace orvella {

using Complex = std::complex<double>;

struct MinMaxProblem {
  // a[j][p]: change of response position j per unit weight in plane p.
  std::vector<std::vector<Complex>> a;
  // b[j]: response of position j with no correction.
  std::vector<Complex> b;
  // maxWeight[p]: largest correction mass in plane p; 0 or less (or a
  // missing entry) means no limit.
  std::vector<double> maxWeight;
};

struct MinMaxResult {
  std::vector<Complex> c;     // correction per plane (weight to add)
  double worst = 0;           // max_j |(A c + b)_j|
  double lowerBound = 0;      // no feasible c does better than this
  std::vector<bool> binding;  // per plane: the correction sits on its limit
  bool converged = false;
};

// Largest |(A c + b)_j|.
double WorstResidual(const MinMaxProblem& p, const std::vector<Complex>& c);

MinMaxResult SolveMinMax(const MinMaxProblem& p);

// Scales a correction set back, all planes by one factor, until every plane
// keeps its limit. `binding` marks the planes whose limit set the factor.
struct ScaledCorrections {
  std::vector<Complex> c;
  double factor = 1;
  std::vector<bool> binding;
};
ScaledCorrections ScaleToLimits(const std::vector<Complex>& c,
                                const std::vector<double>& maxWeight);

}  // namespace orvella
