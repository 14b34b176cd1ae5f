// Corrections made of real pieces: the stacks a hole can take, and the
// branch-and-bound search against trying every combination on small cases.
#include "balance/DiscretePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "balance/LimitedLeastSquares.h"

namespace orvella {
namespace {

// Builds a complex value from a magnitude and an angle in degrees.
Complex P(double mag, double degrees) {
  return std::polar(mag, degrees * 3.14159265358979 / 180.0);
}

TEST(Stacks, EveryTotalOnceWithTheFewestPieces) {
  struct Row {
    std::vector<double> masses;
    int perHole;
    std::vector<double> totals;
  } rows[] = {
      {{2, 5}, 1, {0, 5, 2}},
      {{2, 5}, 2, {0, 5, 2, 10, 7, 4}},
      {{5, 10}, 2, {0, 10, 5, 20, 15}},  // 10 once, as one piece
      {{0, -3}, 2, {0}},
  };
  for (const Row& r : rows) {
    const auto stacks = Stacks(r.masses, r.perHole);
    std::vector<double> totals;
    for (const auto& [total, pieces] : stacks) {
      totals.push_back(total);
      double sum = 0;
      for (double v : pieces) sum += v;
      EXPECT_DOUBLE_EQ(sum, total);
      EXPECT_LE(pieces.size(), static_cast<std::size_t>(r.perHole));
    }
    EXPECT_EQ(totals, r.totals);
  }
}

// Every combination of every plane's loads (empty, one hole's stack, two
// neighbouring holes' stacks, or a free angle's stack at whole degrees).
double BruteForce(const MinMaxProblem& p, const PieceOptions& o, std::size_t planes) {
  // In every row above, stacks[0] is the empty stack with total 0, which is why the loops below
  // start at 1 and each plane's list starts with an explicit 0.
  const auto stacks = Stacks(o.masses, o.perHole);
  std::vector<std::vector<Complex>> loads(planes);
  for (std::size_t q = 0; q < planes; ++q) {
    // A plane beyond those listed takes a default PiecePlane; holes of 0 means a free angle, tried
    // at each of 360 whole degrees.
    const PiecePlane plane = q < o.planes.size() ? o.planes[q] : PiecePlane{};
    loads[q].push_back(0);
    const int n = plane.holes > 0 ? plane.holes : 360;
    auto at = [&](int i) {
      return std::polar(1.0, (plane.offsetDegrees + 360.0 * i / n) * 3.14159265358979323846 / 180);
    };
    for (int i = 0; i < n; ++i)
      for (std::size_t s = 1; s < stacks.size(); ++s) {
        loads[q].push_back(stacks[s].first * at(i));
        // With two holes, hole 1's neighbour is hole 0, a pair already produced at i = 0, so it is
        // skipped; a free angle gets no pairs.
        if (plane.holes >= 2 && !(n == 2 && i == 1))
          for (std::size_t t = 1; t < stacks.size(); ++t)
            loads[q].push_back(stacks[s].first * at(i) + stacks[t].first * at((i + 1) % n));
      }
  }
  double best = INFINITY;
  // Odometer over all index combinations; load lists of sizes 3 and 2 give 6 combinations.
  std::vector<std::size_t> idx(planes, 0);
  for (;;) {
    std::vector<Complex> c(planes);
    for (std::size_t q = 0; q < planes; ++q) c[q] = loads[q][idx[q]];
    best = std::min(best, WeightedSumOfSquares(p, c));
    std::size_t d = 0;
    while (d < planes && ++idx[d] == loads[d].size()) idx[d++] = 0;
    if (d == planes) break;
  }
  return best;
}

TEST(FitPieces, FindsTheBestCombinationThatBruteForceFinds) {
  struct Case {
    int positions;
    std::vector<PiecePlane> planes;
    std::vector<double> masses;
    int perHole;
  } cases[] = {
      {2, {{8, 0}}, {3, 7}, 2},
      {3, {{6, 15}, {5, 0}}, {2, 5}, 2},
      {3, {{4, 0}, {3, 45}, {4, 10}}, {4}, 1},
      {2, {{0, 0}}, {10, 25}, 1},  // a free angle
      {4, {{6, 0}, {0, 0}}, {5, 12}, 1},
  };
  // A fixed seed keeps every random case reproducible.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> mag(0.01, 0.05), deg(0, 360), amp(0.3, 1.5);
  for (const Case& k : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      MinMaxProblem p;
      for (int j = 0; j < k.positions; ++j) {
        std::vector<Complex> row;
        for (std::size_t q = 0; q < k.planes.size(); ++q) row.push_back(P(mag(rng), deg(rng)));
        p.a.push_back(row);
        p.b.push_back(P(amp(rng), deg(rng)));
      }
      const PieceOptions o{k.masses, k.perHole, k.planes};
      // The unlimited least-squares answer is the ideal that FitPieces starts from.
      const std::vector<Complex> ideal = LeastSquaresUnderLimits(p).c;
      const PieceSolution fit = FitPieces(p, {}, ideal, o);
      SCOPED_TRACE(::testing::Message() << k.planes.size() << " planes, trial " << trial);
      ASSERT_TRUE(fit.found);
      // The branch-and-bound result must equal the exhaustive minimum.
      EXPECT_NEAR(fit.sumSquares, BruteForce(p, o, k.planes.size()), 1e-9);
      // Real pieces can never do better than the continuous ideal.
      EXPECT_GE(fit.sumSquares, fit.idealSumSquares - 1e-9);
      // What to fit adds up to the vector whose effect was predicted.
      for (std::size_t q = 0; q < fit.c.size(); ++q) {
        Complex sum = 0;
        for (const FittedStack& f : fit.fits[q])
          for (double v : f.pieces) sum += std::polar(v, f.degrees * 3.14159265358979323846 / 180);
        EXPECT_LT(std::abs(sum - fit.c[q]), 1e-9);
      }
    }
  }
  // With no masses given, no fit is found.
  EXPECT_FALSE(FitPieces(MinMaxProblem{{{1.0}}, {1.0}, {}}, {}, {Complex(-1)}, {}).found);
}

}  // namespace
}  // namespace orvella
