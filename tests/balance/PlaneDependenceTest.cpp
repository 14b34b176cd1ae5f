// How well the planes are told apart: the condition and independent shares
// on planes of known geometry, and a near-dependent three-plane machine on
// which leaving the weaker plane out gives far smaller weights for nearly
// the same residuals.
#include "balance/PlaneDependence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "balance/LimitedLeastSquares.h"

namespace orvella {
namespace {

Complex P(double mag, double degrees) {
  return std::polar(mag, degrees * 3.14159265358979 / 180.0);
}

MinMaxProblem FromColumns(const std::vector<std::vector<Complex>>& columns,
                          const std::vector<Complex>& b) {
  MinMaxProblem p;
  p.b = b;
  for (std::size_t j = 0; j < b.size(); ++j) {
    std::vector<Complex> row;
    for (const auto& col : columns) row.push_back(col[j]);
    p.a.push_back(row);
  }
  return p;
}

double Largest(const std::vector<Complex>& c) {
  double m = 0;
  for (const Complex& v : c) m = std::max(m, std::abs(v));
  return m;
}

TEST(PlaneDependence, ConditionAndSharesOfKnownGeometry) {
  const std::vector<Complex> b{P(2, 30), P(3, 100), P(1.5, 300)};
  struct Row {
    const char* name;
    std::vector<std::vector<Complex>> columns;
    std::vector<double> weights;
    double condition;
    std::vector<double> independent;
    bool alike;
  } rows[] = {
      {"perpendicular planes of different sizes",
       {{P(0.03, 0), 0, 0}, {0, P(0.001, 70), 0}},
       {},
       1,
       {1, 1},
       false},
      // Columns (1, 1) and (1, -1) / sqrt 2 apart by 90 degrees: alike only
      // in the sensor that the weight leaves out.
      {"a sensor of weight 0 does not count", {{1, 1, 5}, {1, -1, 5}}, {1, 1, 0}, 1, {1, 1}, false},
      // Unit columns at 60 degrees: cos = 0.5, shares sin 60 = 0.866 and
      // singular values sqrt(1.5), sqrt(0.5).
      {"planes at 60 degrees",
       {{1, 0, 0}, {0.5, std::sqrt(0.75), 0}},
       {},
       std::sqrt(3.0),
       {std::sqrt(0.75), std::sqrt(0.75)},
       false},
      {"a plane that doubles another",
       {{P(0.02, 10), P(0.01, 80), 0}, {P(0.04, 10), P(0.02, 80), 0}},
       {},
       INFINITY,
       {0, 0},
       true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const PlaneDependence d =
        AnalysePlanes(FromColumns(r.columns, b), r.weights, std::vector<Complex>(r.columns.size()));
    if (std::isinf(r.condition)) {
      EXPECT_GT(d.condition, 1e6);
    } else {
      EXPECT_NEAR(d.condition, r.condition, 1e-9);
    }
    ASSERT_EQ(d.independent.size(), r.independent.size());
    for (std::size_t q = 0; q < r.independent.size(); ++q)
      EXPECT_NEAR(d.independent[q], r.independent[q], 1e-6);
    EXPECT_EQ(d.nearlyAlike, r.alike);
  }
}

// Three planes on four sensors; plane 3 acts almost as plane 2 does. Least
// squares answers with large opposed weights in planes 2 and 3; without
// plane 3 the weights are a fraction of that and the residuals hardly grow.
TEST(PlaneDependence, NearDependentThreePlanesNameThePairAndSolveWithoutTheWeaker) {
  const std::vector<Complex> a1{P(0.03, 10), P(0.006, 80), P(0.004, 200), P(0.01, 300)};
  const std::vector<Complex> a2{P(0.005, 120), P(0.03, 150), P(0.015, 240), P(0.01, 20)};
  std::vector<Complex> a3;
  const std::vector<Complex> nudge{P(0.0012, 0), P(0.0012, 180), P(0.0012, 90), 0};
  for (std::size_t j = 0; j < a2.size(); ++j) a3.push_back(a2[j] * P(1.1, 4) + nudge[j]);
  const std::vector<Complex> b{P(2, 30), P(3, 100), P(1.5, 300), P(2.5, 200)};
  const MinMaxProblem p = FromColumns({a1, a2, a3}, b);
  const LimitedLeastSquaresResult ls = LeastSquaresUnderLimits(p);
  const PlaneDependence d = AnalysePlanes(p, {}, ls.c);

  ASSERT_TRUE(d.nearlyAlike);
  EXPECT_EQ(d.planeA, 2);
  EXPECT_EQ(d.planeB, 3);
  EXPECT_GT(d.condition, 10);
  EXPECT_GT(d.independent[0], 0.5);
  EXPECT_LT(std::max(d.independent[1], d.independent[2]), kNearlyAlikeShare);
  ASSERT_TRUE(d.weaker == 2 || d.weaker == 3);
  EXPECT_EQ(d.without[static_cast<std::size_t>(d.weaker - 1)], Complex(0));
  EXPECT_NEAR(d.sumSquares, ls.sumSquares, 1e-9 * ls.sumSquares);
  // Far smaller weights, nearly the same residuals.
  EXPECT_LT(Largest(d.without), Largest(ls.c) / 3);
  EXPECT_LT(d.withoutSumSquares, d.sumSquares + 0.25 * WeightedSumOfSquares(p, {0, 0, 0}));
  // The residuals given are those of the corrections given.
  double sum = 0;
  for (const Complex& r : d.withoutResiduals) sum += std::norm(r);
  EXPECT_NEAR(sum, d.withoutSumSquares, 1e-9 * sum);
}

}  // namespace
}  // namespace orvella
