// Least squares under weight limits against brute force (one and two
// planes), the optimality conditions (three and more), its dual bound, and
// against the old answer of scaling every correction back together.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "balance/LimitedLeastSquares.h"
#include "balance/SolverOptions.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

Complex P(double mag, double degrees) {
  return std::polar(mag, degrees * 3.14159265358979 / 180.0);
}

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

bool Feasible(const MinMaxProblem& p, const std::vector<Complex>& c) {
  for (std::size_t q = 0; q < c.size(); ++q)
    if (q < p.maxWeight.size() && p.maxWeight[q] > 0 && std::abs(c[q]) > p.maxWeight[q] * 1.0000001)
      return false;
  return true;
}

std::vector<Complex> PullIntoLimits(const MinMaxProblem& p, std::vector<Complex> c) {
  for (std::size_t q = 0; q < c.size() && q < p.maxWeight.size(); ++q)
    if (p.maxWeight[q] > 0 && std::abs(c[q]) > p.maxWeight[q])
      c[q] *= p.maxWeight[q] / std::abs(c[q]);
  return c;
}

// Grid search over a box around `centre`, points beyond a limit pulled onto
// it, the box shrunk around the best point each round.
double BruteForce(const MinMaxProblem& p, const std::vector<double>& w, std::vector<Complex> centre,
                  double half, int steps, int rounds) {
  const std::size_t planes = centre.size();
  double best = WeightedSumOfSquares(p, PullIntoLimits(p, centre), w);
  const int dims = static_cast<int>(2 * planes);
  for (int round = 0; round < rounds; ++round) {
    std::vector<Complex> bestC = centre;
    std::vector<int> idx(static_cast<std::size_t>(dims), 0);
    for (;;) {
      std::vector<Complex> c = centre;
      for (std::size_t q = 0; q < planes; ++q)
        c[q] += Complex(-half + 2 * half * idx[2 * q] / steps,
                        -half + 2 * half * idx[2 * q + 1] / steps);
      c = PullIntoLimits(p, c);
      const double f = WeightedSumOfSquares(p, c, w);
      if (f < best) best = f, bestC = c;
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
  std::vector<double> limits;  // relative to |unlimited least squares| per plane
  std::vector<double> weights;
};

TEST(LeastSquaresUnderLimits, MatchesBruteForceOnOneAndTwoPlanes) {
  const Case cases[] = {
      {3, 1, {0.5}, {}},
      {2, 2, {0.3, 0}, {}},
      {4, 2, {0.5, 0.5}, {}},
      {4, 2, {0.2, 0.9}, {}},
      {5, 2, {0.6, 0.3}, {2, 0, 1, 1, 3}},
      {3, 2, {2, 2}, {}},  // limits that do not bind
  };
  std::mt19937 rng(11);
  for (const Case& k : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      MinMaxProblem p = RandomProblem(rng, k.positions, k.planes);
      const LimitedLeastSquaresResult free = LeastSquaresUnderLimits(p, k.weights);
      for (std::size_t q = 0; q < k.limits.size(); ++q)
        p.maxWeight.push_back(k.limits[q] * std::abs(free.c[q]));
      const LimitedLeastSquaresResult r = LeastSquaresUnderLimits(p, k.weights);
      SCOPED_TRACE(::testing::Message()
                   << k.positions << " positions, " << k.planes << " planes, trial " << trial);
      ASSERT_TRUE(r.converged);
      ASSERT_TRUE(Feasible(p, r.c));
      EXPECT_LE(r.lowerBound, r.sumSquares);
      EXPECT_LT(r.sumSquares - r.lowerBound, 1e-9 * r.sumSquares);
      double span = 0;
      for (const Complex& c : free.c) span = std::max(span, std::abs(c));
      const double brute = BruteForce(p, k.weights, std::vector<Complex>(free.c.size()), 1.2 * span,
                                      k.planes == 1 ? 60 : 8, 30);
      EXPECT_LE(r.sumSquares, brute * (1 + 1e-9));
      EXPECT_NEAR(r.sumSquares, brute, 1e-6 * brute);
      // A plane is marked binding exactly when its limit is below its
      // unlimited need; one plane's answer is the unlimited one pulled back.
      for (std::size_t q = 0; q < k.limits.size() && k.planes == 1; ++q)
        EXPECT_EQ(r.binding[q], k.limits[q] < 1);
      if (k.planes == 1) {
        EXPECT_LT(std::abs(r.c[0] - PullIntoLimits(p, free.c)[0]), 1e-9);
      }
    }
  }
}

// Three to five planes: the optimality conditions hold (the gradient of the
// sum of squares vanishes on a free plane and points straight back along a
// binding one), and no random feasible point nearby does better.
TEST(LeastSquaresUnderLimits, MeetsTheOptimalityConditionsOnMorePlanes) {
  const Case cases[] = {
      {4, 3, {0.3, 0.5, 0}, {}},
      {6, 3, {0.4, 0.4, 0.4}, {1, 2, 1, 0.5, 1, 1}},
      {7, 4, {0.25, 0, 0.6, 0.3}, {}},
      {7, 5, {0.5, 0.5, 0.5, 0.5, 0.5}, {}},
  };
  std::mt19937 rng(5);
  for (const Case& k : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      MinMaxProblem p = RandomProblem(rng, k.positions, k.planes);
      const LimitedLeastSquaresResult free = LeastSquaresUnderLimits(p, k.weights);
      for (std::size_t q = 0; q < k.limits.size(); ++q)
        p.maxWeight.push_back(k.limits[q] * std::abs(free.c[q]));
      const LimitedLeastSquaresResult r = LeastSquaresUnderLimits(p, k.weights);
      SCOPED_TRACE(::testing::Message() << k.planes << " planes, trial " << trial);
      ASSERT_TRUE(r.converged);
      ASSERT_TRUE(Feasible(p, r.c));
      double scale = 0;
      for (const Complex& b : p.b) scale = std::max(scale, std::abs(b));
      for (std::size_t q = 0; q < r.c.size(); ++q) {
        Complex g = 0;  // d f / d conj(c_q), halved
        for (std::size_t j = 0; j < p.b.size(); ++j) {
          Complex res = p.b[j];
          for (std::size_t i = 0; i < r.c.size(); ++i) res += p.a[j][i] * r.c[i];
          g += (j < k.weights.size() ? k.weights[j] : 1.0) * std::conj(p.a[j][q]) * res;
        }
        const double tol = 1e-7 * scale * 0.05;
        if (!r.binding[q]) {
          EXPECT_LT(std::abs(g), tol) << "plane " << q + 1;
        } else {
          // g = -lambda c with lambda >= 0.
          const Complex ratio = g / r.c[q];
          EXPECT_LE(ratio.real(), tol / std::abs(r.c[q])) << "plane " << q + 1;
          EXPECT_LT(std::abs(ratio.imag()), tol / std::abs(r.c[q])) << "plane " << q + 1;
        }
      }
      std::uniform_real_distribution<double> step(-1, 1);
      for (int i = 0; i < 2000; ++i) {
        std::vector<Complex> c = r.c;
        for (Complex& v : c) v += Complex(step(rng), step(rng)) * (0.05 * std::abs(v) + 1e-3);
        EXPECT_GE(WeightedSumOfSquares(p, PullIntoLimits(p, c), k.weights),
                  r.sumSquares * (1 - 1e-12));
      }
    }
  }
}

TEST(LeastSquaresUnderLimits, BeatsScalingBackAndHandlesEdgeCases) {
  // Two planes acting on two sensors each mostly alone; plane 1's limit
  // binds hard. Scaling back shrinks plane 2 too, which the optimum keeps
  // whole.
  MinMaxProblem p{
      {{P(0.02, 0), P(0.002, 90)}, {P(0.002, 200), P(0.03, 60)}}, {P(4, 10), P(3, 250)}, {40, 0}};
  const LimitedLeastSquaresResult r = LeastSquaresUnderLimits(p);
  MinMaxProblem unlimited = p;
  unlimited.maxWeight.clear();
  const LimitedLeastSquaresResult free = LeastSquaresUnderLimits(unlimited);
  const ScaledCorrections scaled = ScaleToLimits(free.c, p.maxWeight);
  EXPECT_EQ(r.binding, (std::vector<bool>{true, false}));
  EXPECT_DOUBLE_EQ(std::abs(r.c[0]), 40);
  EXPECT_GT(WeightedSumOfSquares(p, scaled.c), 1.5 * r.sumSquares);

  // Nothing to correct; a sensor of weight 0 is left out entirely.
  const MinMaxProblem balanced{{{P(0.5, 0)}}, {0}, {3}};
  EXPECT_EQ(LeastSquaresUnderLimits(balanced).c[0], Complex(0));
  EXPECT_TRUE(LeastSquaresUnderLimits(balanced).converged);
  const MinMaxProblem two{{{1.0}, {1.0}}, {Complex(2), Complex(-6)}, {}};
  EXPECT_LT(std::abs(LeastSquaresUnderLimits(two, {1, 0}).c[0] - Complex(-2)), 1e-12);
  EXPECT_LT(std::abs(LeastSquaresUnderLimits(two, {3, 1}).c[0] - Complex(0)), 1e-12);
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// A solution whose corrections break a plane's limit gets the least-squares
// optimum within the limits: its expected results sum to that optimum and
// the binding plane sits on its limit, where scaling every correction back
// left the sum of squares well above it.
TEST(ApplySolverOptions, LimitsGiveTheExactOptimumNotAScaledAnswer) {
  TestProject t(2, 4);
  LinearMachine machine;
  machine.v0 = {Polar(2, 30), Polar(3, 100), Polar(1.5, 300), Polar(2.5, 200)};
  machine.alpha = {{Polar(0.03, 10), Polar(0.01, 80)},
                   {Polar(0.012, 200), Polar(0.04, 150)},
                   {Polar(0.02, 90), Polar(0.02, 270)},
                   {Polar(0.025, 300), Polar(0.015, 20)}};
  machine.trial = {Polar(30, 0), Polar(40, 45)};
  t.Keep(1, false);
  t.Keep(2, false);
  machine.RecordTrialRuns(t);
  BalanceSolution s;
  ASSERT_TRUE(CalcBalanceSolution(t.m, s));
  const std::vector<Complex> free = CorrectionsOf(t.m, s);
  SolverOptions o;
  o.maxWeight = {0.3 * std::abs(free[0]), 0};
  const SolverOutcome out = ApplySolverOptions(t.m, s, SolutionReference(t.m, s), o);

  MinMaxProblem p;
  for (std::size_t j = 0; j < 4; ++j) {
    p.a.push_back(machine.alpha[j]);
    p.b.push_back(machine.v0[j]);
  }
  p.maxWeight = o.maxWeight;
  const LimitedLeastSquaresResult best = LeastSquaresUnderLimits(p);
  double expected = 0;
  for (int j = 1; j <= 4; ++j) expected += std::norm(testing::AsCplx(s.ExpectedResults[j]));
  EXPECT_NEAR(expected, best.sumSquares, 1e-4 * best.sumSquares);
  EXPECT_LT(best.sumSquares, 0.9 * WeightedSumOfSquares(p, ScaleToLimits(free, p.maxWeight).c));
  EXPECT_NEAR(s.Corrections[1].mag, o.maxWeight[0], 1e-4 * o.maxWeight[0]);
  EXPECT_EQ(out.binding, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace orvella
