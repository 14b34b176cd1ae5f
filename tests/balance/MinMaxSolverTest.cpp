// The worst-sensor solver against brute-force searches on small problems,
// its dual certificate, its weight limits, and its promise never to do worse
// than least squares.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "balance/MinMaxSolver.h"

namespace orvella {
namespace {

Complex P(double mag, double degrees) {
  return std::polar(mag, degrees * 3.14159265358979 / 180.0);
}

// A random machine: positions x planes coefficients around 0.01 .. 0.05 per
// unit weight, responses of 1 .. 5.
MinMaxProblem RandomProblem(std::mt19937& rng, int positions, int planes) {
  std::uniform_real_distribution<double> mag(0.01, 0.05), deg(0, 360), amp(1, 5);
  MinMaxProblem p;
  for (int j = 0; j < positions; ++j) {
    std::vector<Complex> row;
    for (int q = 0; q < planes; ++q) row.push_back(P(mag(rng), deg(rng)));
    p.a.push_back(row);
    p.b.push_back(P(amp(rng), deg(rng)));
  }
  return p;
}

// Least squares through the normal equations (planes <= 2).
std::vector<Complex> LeastSquares(const MinMaxProblem& p) {
  const std::size_t planes = p.a.front().size();
  std::vector<Complex> g(planes * planes), rhs(planes);
  for (std::size_t j = 0; j < p.b.size(); ++j)
    for (std::size_t r = 0; r < planes; ++r) {
      rhs[r] -= std::conj(p.a[j][r]) * p.b[j];
      for (std::size_t c = 0; c < planes; ++c)
        g[r * planes + c] += std::conj(p.a[j][r]) * p.a[j][c];
    }
  if (planes == 1) return {rhs[0] / g[0]};
  const Complex det = g[0] * g[3] - g[1] * g[2];
  return {(g[3] * rhs[0] - g[1] * rhs[1]) / det, (g[0] * rhs[1] - g[2] * rhs[0]) / det};
}

bool Feasible(const MinMaxProblem& p, const std::vector<Complex>& c) {
  for (std::size_t q = 0; q < c.size(); ++q)
    if (q < p.maxWeight.size() && p.maxWeight[q] > 0 && std::abs(c[q]) > p.maxWeight[q])
      return false;
  return true;
}

// Grid search over a box around `centre`, shrunk around the best point
// found each round (slowly enough that the optimum stays inside): brute
// force that cannot be fooled by the solver.
double BruteForce(const MinMaxProblem& p, std::vector<Complex> centre, double half, int steps,
                  int rounds) {
  const std::size_t planes = centre.size();
  double best = Feasible(p, centre) ? WorstResidual(p, centre) : 1e300;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Complex> bestC = centre;
    const int dims = static_cast<int>(2 * planes);
    std::vector<int> idx(static_cast<std::size_t>(dims), 0);
    for (;;) {
      std::vector<Complex> c = centre;
      for (std::size_t q = 0; q < planes; ++q)
        c[q] += Complex(-half + 2 * half * idx[2 * q] / steps,
                        -half + 2 * half * idx[2 * q + 1] / steps);
      // Points beyond a limit are pulled back onto it, so the search also
      // covers the limit's edge where a binding optimum lies.
      for (std::size_t q = 0; q < planes && q < p.maxWeight.size(); ++q)
        if (p.maxWeight[q] > 0 && std::abs(c[q]) > p.maxWeight[q])
          c[q] *= p.maxWeight[q] / std::abs(c[q]) * (1 - 1e-15);
      const double w = WorstResidual(p, c);
      if (w < best) best = w, bestC = c;
      int d = 0;
      while (d < dims && ++idx[static_cast<std::size_t>(d)] > steps)
        idx[static_cast<std::size_t>(d++)] = 0;
      if (d == dims) break;
    }
    centre = bestC;
    half *= 0.6;
  }
  return best;
}

struct Case {
  int positions, planes;
  std::vector<double> limits;  // relative to |least squares| per plane
};

TEST(MinMaxSolver, MatchesBruteForceAndNeverLosesToLeastSquares) {
  const Case cases[] = {
      {2, 1, {}}, {3, 1, {}}, {5, 1, {}},       {3, 1, {0.5}},
      {3, 2, {}}, {4, 2, {}}, {3, 2, {0.4, 0}}, {4, 2, {0.6, 0.6}},
  };
  std::mt19937 rng(7);
  for (const Case& k : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      MinMaxProblem p = RandomProblem(rng, k.positions, k.planes);
      const std::vector<Complex> ls = LeastSquares(p);
      for (std::size_t q = 0; q < k.limits.size(); ++q)
        p.maxWeight.push_back(k.limits[q] * std::abs(ls[q]));
      const MinMaxResult r = SolveMinMax(p);
      SCOPED_TRACE(testing::Message()
                   << k.positions << " positions, " << k.planes << " planes, trial " << trial);
      ASSERT_TRUE(r.converged);
      ASSERT_TRUE(Feasible(p, r.c));
      EXPECT_NEAR(r.worst, WorstResidual(p, r.c), 1e-12);
      // The certificate: nothing feasible beats the lower bound, and the
      // answer sits on it.
      EXPECT_LE(r.lowerBound, r.worst + 1e-12);
      EXPECT_LT(r.worst - r.lowerBound, 1e-7 * r.worst);
      // Brute force finds nothing better, and finds the same optimum.
      double span = 0;
      for (const Complex& c : ls) span = std::max(span, std::abs(c));
      const int steps = k.planes == 1 ? 40 : 10;
      const double brute = BruteForce(p, std::vector<Complex>(ls.size()), 1.5 * span, steps, 30);
      EXPECT_LE(r.worst, brute + 1e-9);
      EXPECT_NEAR(r.worst, brute, 1e-4 * brute);
      // Least squares (scaled back into the limits) is never better.
      const ScaledCorrections scaled = ScaleToLimits(ls, p.maxWeight);
      EXPECT_LE(r.worst, WorstResidual(p, scaled.c) + 1e-12);
    }
  }
}

TEST(MinMaxSolver, KnownOptimaAndBindingLimits) {
  struct Known {
    const char* name;
    MinMaxProblem p;
    std::vector<Complex> c;
    double worst;
    std::vector<bool> binding;
  };
  const Known known[] = {
      // Two equal sensors reading 2 and 0: halfway between them.
      {"midpoint", {{{1}, {1}}, {2, 0}, {}}, {-1.0}, 1.0, {false}},
      // Opposite readings: any correction makes one of them worse.
      {"opposite", {{{1}, {1}}, {1, -1}, {}}, {0.0}, 1.0, {false}},
      // One sensor, the correction held to 3 of the 10 it needs.
      {"limit", {{{1}}, {10}, {3}}, {-3.0}, 7.0, {true}},
      // A limit larger than the need does not bind.
      {"loose limit", {{{1}}, {10}, {30}}, {-10.0}, 0.0, {false}},
      // Nothing to correct.
      {"balanced", {{{0.5, 0.1}}, {0}, {}}, {0.0, 0.0}, 0.0, {false, false}},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(k.name);
    const MinMaxResult r = SolveMinMax(k.p);
    ASSERT_EQ(r.c.size(), k.c.size());
    for (std::size_t q = 0; q < k.c.size(); ++q) EXPECT_LT(std::abs(r.c[q] - k.c[q]), 1e-6);
    EXPECT_NEAR(r.worst, k.worst, 1e-6);
    EXPECT_EQ(r.binding, k.binding);
  }
}

TEST(ScaleToLimits, ScalesAllPlanesByTheTightestLimit) {
  const std::vector<Complex> c{P(100, 30), P(40, 200)};
  struct Row {
    std::vector<double> limits;
    double factor;
    std::vector<bool> binding;
  } rows[] = {
      {{}, 1, {false, false}},       {{150, 50}, 1, {false, false}},
      {{50, 0}, 0.5, {true, false}}, {{80, 10}, 0.25, {false, true}},
      {{50, 20}, 0.5, {true, true}},
  };
  for (const Row& row : rows) {
    const ScaledCorrections s = ScaleToLimits(c, row.limits);
    EXPECT_DOUBLE_EQ(s.factor, row.factor);
    EXPECT_EQ(s.binding, row.binding);
    EXPECT_NEAR(std::arg(s.c[0]), std::arg(c[0]), 1e-12);  // angles kept
  }
}

}  // namespace
}  // namespace orvella
