/*
 * Checks the balance solver's numeric parts against arithmetic done independently here in double
 * precision. It covers complex matrix inversion, multiplication and residual measures, the
 * single-plane and multi-plane influence-coefficient solutions, the Goodman reweighting loop, the
 * refusal messages, and the split of a correction onto fixed weight locations. Most tests build a
 * TestProject and fill either the recorded runs, through a LinearMachine given initial vectors v0,
 * coefficients alpha and trial weights, or the BalanceSolution's response vectors directly. They
 * then run the solver and compare its results with values computed in the test. CMatrix is indexed
 * from 1 and holds float parts, so the tolerances allow for single-precision rounding.
 */
#include "balance/BalanceCalcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::AsCplx;
using testing::Cplx;
using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// Copies a row-major table of double complex values into a CMatrix. Indices shift to the 1-based
// ones CMatrix uses, and each part is narrowed to float.
CMatrix FromRows(const std::vector<std::vector<Cplx>>& rows) {
  CMatrix m;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j)
      m(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = {static_cast<float>(rows[i][j].real()),
                                                             static_cast<float>(rows[i][j].imag())};
  return m;
}

// ---- matrices ----

TEST(MatInvert, ProductWithInverseIsIdentityToSinglePrecision) {
  // A normal matrix of seven planes seen by seven channels, a matrix whose
  // first pivot is zero (row exchange), and a full upper-heavy 3 x 3 that
  // needs every step of the back substitution.
  std::vector<std::vector<Cplx>> influence(7, std::vector<Cplx>(7));
  // Diagonal entries have magnitude 0.02 and off-diagonal ones 0.004 to 0.008, with angles stepped
  // by 37 and 53 degrees per index, so the diagonal dominates each column.
  for (int j = 0; j < 7; ++j)
    for (int p = 0; p < 7; ++p)
      influence[j][p] =
          Polar(j == p ? 0.02 : 0.004 + 0.001 * ((j * 3 + p) % 5), 37.0 * j + 53.0 * p);
  const CMatrix a = FromRows(influence);
  // A^H·A of the 7 x 7 matrix gives a Hermitian normal matrix. The trailing arguments of
  // MatMultiply read as row, inner and column counts, as the 1 x 3 by 3 x 1 product below also
  // shows.
  const CMatrix normal = MatMultiply(MatConjTranspose(a, 7, 7), a, 7, 7, 7);

  struct Case {
    const char* name;
    CMatrix g;
    int n;
  };
  const Case cases[] = {
      {"seven-plane normal matrix", normal, 7},
      {"zero first pivot",
       FromRows({{{0, 0}, {2, 1}, {1, 0}}, {{3, -1}, {0, 0}, {1, 1}}, {{1, 2}, {2, 0}, {0, 1}}}),
       3},
      {"upper heavy",
       FromRows({{{1, 0}, {4, 1}, {7, -2}},
                 {{0.1, 0}, {2, 0}, {5, 1}},
                 {{0.05, 0.1}, {0.2, 0}, {3, 0}}}),
       3},
  };
  // Each inverse is multiplied back onto its matrix and every entry is compared with the identity.
  // The 2e-5 tolerance covers float rounding in both the inversion and the product.
  for (const auto& c : cases) {
    CMatrix inverse;
    ASSERT_TRUE(MatInvert(c.g, c.n, inverse)) << c.name;
    const CMatrix product = MatMultiply(c.g, inverse, c.n, c.n, c.n);
    for (int i = 1; i <= c.n; ++i) {
      for (int j = 1; j <= c.n; ++j) {
        EXPECT_NEAR(product(i, j).x, i == j ? 1.0 : 0.0, 2e-5) << c.name << " " << i << "," << j;
        EXPECT_NEAR(product(i, j).y, 0.0, 2e-5) << c.name << " " << i << "," << j;
      }
    }
  }
}

TEST(MatInvert, SingularWhenSquaredPivotBelowThreshold) {
  struct Case {
    const char* name;
    CMatrix g;
    int n;
    bool singular;
  };
  const Case cases[] = {
      {"zero row and column", FromRows({{{2, 1}, {0, 0}}, {{0, 0}, {0, 0}}}), 2, true},
      {"dependent rows", FromRows({{{1, 0}, {2, 0}}, {{2, 0}, {4, 0}}}), 2, true},
      // The threshold is absolute: 1e-8 squared is 1e-16, 1e-6 squared 1e-12.
      {"tiny scale", FromRows({{{1e-8f, 0}, {0, 0}}, {{0, 0}, {1e-8f, 0}}}), 2, true},
      {"small scale", FromRows({{{1e-6f, 0}, {0, 0}}, {{0, 0}, {1e-6f, 0}}}), 2, false},
  };
  // MatInvert's return value alone signals singularity; the inverse is not inspected when it
  // fails.
  for (const auto& c : cases) {
    CMatrix inverse;
    EXPECT_EQ(MatInvert(c.g, c.n, inverse), !c.singular) << c.name;
  }
}

TEST(MatMultiply, SumsAreRoundedTo32BitsAfterEveryAddition) {
  // 1e8 + 1 is 1e8 in 32 bits, so the row sums to 0, not 1.
  const CMatrix a = FromRows({{{1e8, 0}, {1, 0}, {-1e8, 0}}});
  const CMatrix b = FromRows({{{1, 0}}, {{1, 0}}, {{1, 0}}});
  EXPECT_EQ(MatMultiply(a, b, 1, 3, 1)(1, 1).x, 0.0f);
  // The conjugate transpose of the 1 x 2 row (1+2i, 3+4i) is a 2 x 1 column whose second entry is
  // 3−4i.
  const CMatrix h = MatConjTranspose(FromRows({{{1, 2}, {3, 4}}}), 1, 2);
  EXPECT_EQ(h(2, 1).x, 3.0f);
  EXPECT_EQ(h(2, 1).y, -4.0f);
}

TEST(MeasureResiduals, RmsAndRoundedPercentage) {
  struct Case {
    std::vector<std::vector<Cplx>> r;
    float rms;
    int pct;
  };
  // In the second case the magnitudes are 3 and 4, so rms = sqrt((9+16)/2) = sqrt(12.5) ≈ 3.536.
  // The expected 13 agrees with (4 − 3.536)/3.536 ≈ 13 %. In the third case every magnitude is
  // sqrt 2, so rms equals each magnitude and the percentage is 0.
  const Case cases[] = {
      {{{{0, 0}}, {{0, 0}}, {{0, 0}}}, 0, 0},  // a perfect fit ends the loop, no division
      {{{{3, 0}}, {{0, 4}}}, std::sqrt(12.5f), 13},
      {{{{1, 1}}, {{-1, 1}}, {{1, -1}}}, std::sqrt(2.0f), 0},
  };
  for (const auto& c : cases) {
    const ResidualSpread s = MeasureResiduals(FromRows(c.r), static_cast<int>(c.r.size()));
    EXPECT_FLOAT_EQ(s.rms, c.rms);
    EXPECT_EQ(s.pct, c.pct);
  }
}

// ---- one plane ----

struct SinglePlaneCase {
  const char* name;
  int channels;
  std::vector<int> excluded;  // channel numbers
  // Keeping plane 1's trial weight on makes the trial run, not the initial run, the reference the
  // correction must cancel.
  bool keep;
  // Trim mode makes the third recorded run the reference, ahead of the keep setting, as the choice
  // of ref below shows.
  bool trim;
};

TEST(SolveSinglePlane, CorrectionIsAverageOfIncludedChannels) {
  const Cplx initial[] = {Polar(4, 30), Polar(2.5, 200), Polar(1, 300)};
  const Cplx alpha[] = {Polar(0.02, 100), Polar(0.05, 10), Polar(0.01, 250)};
  const Cplx trimRun[] = {Polar(0.4, 80), Polar(0.3, 160), Polar(0.2, 20)};
  const Cplx w = Polar(50, 20);
  const SinglePlaneCase cases[] = {
      {"one channel", 1, {}, true, false},
      {"two channels, channel 3 excluded", 2, {3}, false, false},
      {"three channels kept", 3, {}, true, false},
      {"three channels trim", 3, {2}, true, true},
  };
  for (const auto& c : cases) {
    TestProject t(1, c.channels);
    t.Keep(1, c.keep);
    t.run.SetTrimMode(c.trim);
    for (int ch : c.excluded) t.m.ProjectSetup.Channels.ExcludeFromSolution[ch] = 1;
    BalanceSolution s;
    s.EffectiveTrialWeights[1] = {static_cast<float>(w.real()), static_cast<float>(w.imag())};
    Cplx sum = 0;
    int count = 0;
    std::vector<Cplx> ref(4);
    for (int j = 1; j <= c.channels; ++j) {
      // The trial run is built as v0 + alpha·w, so the solver should recover alpha exactly as (v1
      // − v0)/w.
      const Cplx v0 = initial[j - 1], v1 = v0 + alpha[j - 1] * w;
      s.ResponseVectors[0][j] = {static_cast<float>(v0.real()), static_cast<float>(v0.imag())};
      s.ResponseVectors[1][j] = {static_cast<float>(v1.real()), static_cast<float>(v1.imag())};
      s.ResponseVectors[2][j] = {static_cast<float>(trimRun[j - 1].real()),
                                 static_cast<float>(trimRun[j - 1].imag())};
      ref[j] = c.trim ? trimRun[j - 1] : c.keep ? v1 : v0;
      // ExcludeFromSolution is indexed by channel number, and position j is channel j + 1 in this
      // project. Excluding channel 3 therefore drops position 2.
      const bool excluded =
          std::find(c.excluded.begin(), c.excluded.end(), j + 1) != c.excluded.end();
      if (!excluded) {
        // Each included position alone would need −ref/alpha; the solver's correction should be
        // the plain average of these.
        sum += -ref[j] / alpha[j - 1];
        ++count;
      }
    }
    SolveSinglePlane(t.m, s);
    const Cplx expected = sum / static_cast<double>(count);
    // The tolerance is relative (1e-3 of |X|) because the response vectors were stored as floats.
    EXPECT_NEAR(std::abs(AsCplx(s.Corrections[1]) - expected), 0, 1e-3 * std::abs(expected))
        << c.name;
    for (int j = 1; j <= c.channels; ++j) {
      EXPECT_NEAR(std::abs(AsCplx(s.InfluenceCoeffs[j][1]) - alpha[j - 1]), 0, 1e-6) << c.name;
      if (c.channels == 1) {  // one channel: no expected results
        EXPECT_EQ(s.ExpectedResults[j].mag, 0.0f) << c.name;
      } else {
        // Every position, excluded or not, gets a predicted residual alpha·X + ref.
        const Cplx e = alpha[j - 1] * expected + ref[j];
        EXPECT_NEAR(std::abs(AsCplx(s.ExpectedResults[j]) - e), 0, 1e-4) << c.name;
      }
    }
  }
}

TEST(SolveSinglePlane, OppositeAngleIsInclusiveAndNoChannelGivesZeroAt270) {
  // X = R / alpha lies exactly at 180 degrees: the correction reads 360.
  TestProject t(1, 2);
  t.Keep(1, false);
  BalanceSolution s;
  s.EffectiveTrialWeights[1] = {1, 0};
  s.ResponseVectors[0][1] = {-2, 0};
  s.ResponseVectors[1][1] = {-1, 0};
  s.ResponseVectors[0][2] = {-4, 0};
  s.ResponseVectors[1][2] = {-2, 0};
  // Position 1: alpha = (−1 − (−2))/1 = 1 and −(−2)/1 = 2. Position 2: alpha = (−2 − (−4))/1 = 2
  // and −(−4)/2 = 2. The average is 2 at 0 degrees, which the single-plane solver reports as 360.
  SolveSinglePlane(t.m, s);
  EXPECT_FLOAT_EQ(s.Corrections[1].mag, 2);
  EXPECT_FLOAT_EQ(s.Corrections[1].deg, 360);

  // Excluding channels 2 and 3 leaves no position to average; the test expects magnitude 0 at 270
  // degrees, not a failure.
  t.m.ProjectSetup.Channels.ExcludeFromSolution[2] = 1;
  t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
  SolveSinglePlane(t.m, s);
  EXPECT_EQ(s.Corrections[1].mag, 0.0f);
  EXPECT_EQ(s.Corrections[1].deg, 270.0f);
}

// ---- several planes ----

LinearMachine Machine(int planes, int channels) {
  // Per position j the initial vector has magnitude 3 + j, the own-plane coefficient 0.03 and the
  // others 0.01 + 0.002·(j + p). Trial weight p is 40 + 5p at 15 + 90p degrees.
  LinearMachine machine;
  for (int j = 0; j < channels; ++j) {
    machine.v0.push_back(Polar(3.0 + j, 40.0 + 75.0 * j));
    std::vector<Cplx> row;
    for (int p = 0; p < planes; ++p)
      row.push_back(Polar(j == p ? 0.03 : 0.01 + 0.002 * (j + p), 20.0 + 110.0 * j + 60.0 * p));
    machine.alpha.push_back(row);
  }
  for (int p = 0; p < planes; ++p) machine.trial.push_back(Polar(40.0 + 5 * p, 15.0 + 90 * p));
  return machine;
}

// The weights that cancel the vibration of a machine carrying `installed`.
std::vector<Cplx> Cancelling(const LinearMachine& machine, const std::vector<Cplx>& installed) {
  // The system is square, one position per plane, as every caller here passes planes equal to
  // positions.
  const int n = static_cast<int>(installed.size());
  CMatrix a;
  for (int j = 1; j <= n; ++j)
    for (int p = 1; p <= n; ++p)
      a(j, p) = {static_cast<float>(machine.alpha[j - 1][p - 1].real()),
                 static_cast<float>(machine.alpha[j - 1][p - 1].imag())};
  // Solve in double by Cramer-free Gauss elimination.
  std::vector<std::vector<Cplx>> m(n, std::vector<Cplx>(n + 1));
  // Each augmented row is [alpha | −reading], so the solution x is the added weight set making
  // alpha·x + reading = 0 at every position.
  for (int j = 0; j < n; ++j) {
    for (int p = 0; p < n; ++p) m[j][p] = machine.alpha[j][p];
    m[j][n] = -machine.Reading(j, installed);
  }
  // Forward elimination without row exchanges; a zero pivot m[k][k] would divide by zero, so the
  // Machine coefficients must give nonzero pivots.
  for (int k = 0; k < n; ++k) {
    for (int i = k + 1; i < n; ++i) {
      const Cplx f = m[i][k] / m[k][k];
      for (int c = k; c <= n; ++c) m[i][c] -= f * m[k][c];
    }
  }
  std::vector<Cplx> x(n);
  // Back substitution from the last row up, using the already solved x[c] for c > k.
  for (int k = n - 1; k >= 0; --k) {
    Cplx v = m[k][n];
    for (int c = k + 1; c < n; ++c) v -= m[k][c] * x[c];
    x[k] = v / m[k][k];
  }
  return x;
}

TEST(SolveMultiPlane, KeptAndRemovedTrialWeightsAndTrim) {
  struct Case {
    const char* name;
    int planes;
    std::vector<bool> keep;
    bool trim;
  };
  const Case cases[] = {
      {"two planes, both removed", 2, {false, false}, false},
      {"two planes, plane 1 kept", 2, {true, false}, false},
      {"two planes, both kept", 2, {true, true}, false},
      {"three planes, plane 2 kept", 3, {false, true, false}, false},
      {"two planes, trim", 2, {true, false}, true},
      {"seven planes, all kept", 7, {true, true, true, true, true, true, true}, false},
  };
  for (const auto& c : cases) {
    // Planes equal positions, so the least-squares solution is an exact solve and every expected
    // residual should be near zero.
    TestProject t(c.planes, c.planes);
    for (int p = 1; p <= c.planes; ++p) t.Keep(p, c.keep[p - 1]);
    const LinearMachine machine = Machine(c.planes, c.planes);
    // The returned vector is used as the weights on the rotor after the last run, which depends on
    // which trial weights were kept.
    std::vector<Cplx> installed = machine.RecordTrialRuns(t);
    if (c.trim) {
      // The operator installed a rough correction; the trim run measures it.
      for (int p = 0; p < c.planes; ++p) installed[p] += Polar(60 + 10 * p, 200 + 30 * p);
      // The trim run is recorded as run planes + 1, with position j read on channel j + 2.
      for (int j = 0; j < c.planes; ++j)
        t.SetReading(c.planes + 1, j + 2, machine.Reading(j, installed));
      t.run.SetTrimMode(true);
    }
    BalanceSolution s;
    ASSERT_TRUE(CalcBalanceSolution(t.m, s)) << c.name;
    EXPECT_TRUE(t.ui.messages.empty()) << c.name;
    // Corrections are compared against the double-precision solve with a relative tolerance of
    // 2e-3.
    const std::vector<Cplx> expected = Cancelling(machine, installed);
    for (int p = 1; p <= c.planes; ++p) {
      EXPECT_NEAR(std::abs(AsCplx(s.Corrections[p]) - expected[p - 1]), 0,
                  2e-3 * std::abs(expected[p - 1]))
          << c.name << " plane " << p;
      for (int j = 1; j <= c.planes; ++j)
        EXPECT_NEAR(std::abs(AsCplx(s.InfluenceCoeffs[j][p]) - machine.alpha[j - 1][p - 1]), 0,
                    1e-5)
            << c.name << " plane " << p << " position " << j;
    }
    for (int j = 1; j <= c.planes; ++j)
      EXPECT_LT(s.ExpectedResults[j].mag, 2e-3) << c.name << " position " << j;
  }
}

TEST(SolveMultiPlane, KeptWeightMeasuresNextPlaneAgainstPrecedingTrialRun) {
  // Response vectors set directly: plane 2's coefficient is
  // (trial run 2 - trial run 1) / W2 with plane 1 kept, else
  // (trial run 2 - initial run) / W2; the right-hand side follows.
  for (const bool keep : {true, false}) {
    TestProject t(2, 2);
    t.Keep(1, keep);
    t.Keep(2, false);
    BalanceSolution s;
    s.EffectiveTrialWeights[1] = {2, 0};
    s.EffectiveTrialWeights[2] = {4, 0};
    // With plane 1 kept, plane 2's coefficient at position 1 is ((3,5) − (3,1))/4 = (0,1). Without
    // it, the coefficient is ((3,5) − (1,1))/4 = (0.5,1).
    const RectVec runs[3][2] = {{{1, 1}, {2, -1}}, {{3, 1}, {2, 1}}, {{3, 5}, {6, 1}}};
    for (int r = 0; r < 3; ++r)
      for (int j = 1; j <= 2; ++j) s.ResponseVectors[r][j] = runs[r][j - 1];
    ASSERT_TRUE(SolveMultiPlane(t.m, s));
    const RectVec base0 = keep ? runs[1][0] : runs[0][0];
    EXPECT_FLOAT_EQ(s.InfluenceCoeffs[1][2].x, (runs[2][0].x - base0.x) / 4);
    EXPECT_FLOAT_EQ(s.InfluenceCoeffs[1][2].y, (runs[2][0].y - base0.y) / 4);
    // With N = P the corrections cancel the right-hand side exactly.
    const RectVec b = keep ? runs[1][0] : runs[0][0];
    EXPECT_NEAR(std::abs(AsCplx(s.ExpectedResults[1])), 0, 1e-5);
    const Cplx a11 = AsCplx(s.InfluenceCoeffs[1][1]), a12 = AsCplx(s.InfluenceCoeffs[1][2]);
    const Cplx predicted =
        a11 * AsCplx(s.Corrections[1]) + a12 * AsCplx(s.Corrections[2]) + AsCplx(b);
    EXPECT_NEAR(std::abs(predicted), 0, 1e-5) << "keep " << keep;
  }
}

TEST(SolveMultiPlane, CorrectionAtExactly180ReadsZero) {
  // Unit coefficients: X equals the right-hand side, which lies at 180.
  TestProject t(2, 2);
  t.Keep(1, false);
  t.Keep(2, false);
  BalanceSolution s;
  s.EffectiveTrialWeights[1] = s.EffectiveTrialWeights[2] = {1, 0};
  s.ResponseVectors[0][1] = {-2, 0};
  s.ResponseVectors[0][2] = {-3, 0};
  s.ResponseVectors[1][1] = {-1, 0};
  s.ResponseVectors[1][2] = {-3, 0};
  s.ResponseVectors[2][1] = {-2, 0};
  s.ResponseVectors[2][2] = {-2, 0};
  // The coefficients are plane 1 (−1+2, −3+3) = (1,0) and plane 2 (−2+2, −2+3) = (0,1). This is
  // the identity, so X = −initial run = (2,3) at 0 degrees. The multi-plane solver reports 0 here,
  // where the single-plane solver gives 360.
  ASSERT_TRUE(SolveMultiPlane(t.m, s));
  EXPECT_FLOAT_EQ(s.Corrections[1].mag, 2);
  EXPECT_EQ(s.Corrections[1].deg, 0.0f);
  EXPECT_FLOAT_EQ(s.Corrections[2].mag, 3);
  EXPECT_EQ(s.Corrections[2].deg, 0.0f);
}

// ---- the weighted (Goodman) loop ----

// Two planes seen by three channels whose third channel disagrees with the
// first two, so the plain least-squares residuals are uneven.
void MakeInconsistentThreeByTwo(TestProject& t, bool goodman) {
  t.Keep(1, false);
  t.Keep(2, false);
  LinearMachine machine = Machine(2, 3);
  machine.RecordTrialRuns(t);
  // Channel 4 is position 3. Its initial reading is replaced after the machine's readings are
  // recorded, so it no longer fits the linear model the other two follow.
  t.SetReading(0, 4, Polar(9, 250));  // channel 4's initial run disagrees
  t.m.RunData.GoodmanOption = goodman ? 1 : 0;
}

TEST(Goodman, AllChannelsNeededGivesPlainLeastSquares) {
  // Three channels, two planes, one excluded: n_in = P, no reweighting.
  BalanceSolution plain, weighted;
  // The same data is solved twice, differing only in GoodmanOption.
  for (auto* s : {&plain, &weighted}) {
    TestProject t(2, 3);
    MakeInconsistentThreeByTwo(t, s == &weighted);
    // Excluding channel 4 leaves two included positions for two planes, so there is nothing to
    // reweight.
    t.m.ProjectSetup.Channels.ExcludeFromSolution[4] = 1;
    ASSERT_TRUE(CalcBalanceSolution(t.m, *s));
  }
  EXPECT_EQ(weighted.GoodmanPasses, 0);
  for (int p = 1; p <= 2; ++p) {
    // With no reweighting pass the float results must match exactly, not just closely.
    EXPECT_EQ(weighted.Corrections[p].mag, plain.Corrections[p].mag);
    EXPECT_EQ(weighted.Corrections[p].deg, plain.Corrections[p].deg);
  }
}

TEST(Goodman, ThreeChannelsTwoPlanesStopWithinThreePasses) {
  BalanceSolution plain, weighted;
  for (auto* s : {&plain, &weighted}) {
    TestProject t(2, 3);
    MakeInconsistentThreeByTwo(t, s == &weighted);
    ASSERT_TRUE(CalcBalanceSolution(t.m, *s));
  }
  auto worst = [](const BalanceSolution& s) {
    float m = 0;
    for (int j = 1; j <= 3; ++j) m = std::max(m, s.ExpectedResults[j].mag);
    return m;
  };
  EXPECT_EQ(plain.GoodmanPasses, 0);
  EXPECT_GE(weighted.GoodmanPasses, 2);  // the plain residuals are uneven
  EXPECT_LE(weighted.GoodmanPasses, 3);
  EXPECT_LT(worst(weighted), worst(plain));
  // No channel is excluded, so the expected results are the final residuals:
  // a loop that stopped early did so because they were within 5 %.
  CMatrix r;
  // The expected results are converted back to rectangular form so MeasureResiduals can rate their
  // spread.
  for (int j = 1; j <= 3; ++j) r(j, 1) = PolarToRect(weighted.ExpectedResults[j]);
  if (weighted.GoodmanPasses < 3) {
    EXPECT_LE(MeasureResiduals(r, 3).pct, 5);
  }
}

TEST(Goodman, PerfectFitEndsWithoutDividingByZero) {
  // A right-hand side of zero is fitted exactly: every residual is 0.
  TestProject t(2, 3);
  t.m.RunData.GoodmanOption = 1;
  t.Keep(1, false);
  t.Keep(2, false);
  BalanceSolution s;
  s.EffectiveTrialWeights[1] = s.EffectiveTrialWeights[2] = {10, 0};
  const RectVec run1[] = {{1, 2}, {0.5f, -1}, {2, 2}}, run2[] = {{-1, 1}, {3, 0}, {1, -2}};
  for (int j = 1; j <= 3; ++j) {
    s.ResponseVectors[1][j] = run1[j - 1];
    s.ResponseVectors[2][j] = run2[j - 1];
  }
  ASSERT_TRUE(SolveMultiPlane(t.m, s));
  // One pass is counted; with every residual zero the loop stops before any weighting divides by a
  // residual.
  EXPECT_EQ(s.GoodmanPasses, 1);
  EXPECT_EQ(s.Corrections[1].mag, 0.0f);
  EXPECT_EQ(s.Corrections[2].mag, 0.0f);
}

// ---- the solution's checks and messages ----

TEST(CalcBalanceSolution, RefusesDataThatCannotGiveASolution) {
  // The channel number appended below starts with a space, so the full message reads "Channel  2"
  // with two spaces.
  const std::string trialZero =
      "Unable to Calculate a Trial Balance Solution.\nThe 1x Amplitude value for Channel ";
  const std::string trimZero =
      "Unable to Calculate a Trim Balance Solution.\nThe 1x Amplitude value for Channel ";
  const std::string weightZero =
      "Unable to calculate a Balance Solution.\nThe effective weight on Balance Plane ";
  struct Case {
    const char* name;
    int planes;
    std::function<void(TestProject&)> spoil;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"initial run never recorded, no trial weight",
       1,
       [](TestProject& t) {
         // Two faults give two messages from one call, so the checks report every problem rather
         // than stopping at the first.
         t.m.RunData.Results[0] = {};
         t.m.RunData.TrialWeights[1].Weight = {};
       },
       {trialZero + " 2\nmust be > 0.", weightZero + " 1\nmust be > 0."}},
      {"runout equal to the reading",
       2,
       [](TestProject& t) {
         auto& c = t.m.ProjectSetup.Channels;
         // With runout compensation on, a runout equal to channel 3's trial reading leaves zero
         // amplitude after subtraction.
         c.RunoutAmp[3] = t.m.RunData.Results[1].Amp1x[3];
         c.RunoutPhase[3] = t.m.RunData.Results[1].Phase1x[3];
         t.run.SetRunoutComp(true);
       },
       {trialZero + " 3\nmust be > 0."}},
      {"trim run missing",
       2,
       [](TestProject& t) { t.run.SetTrimMode(true); },
       {trimZero + " 2\nmust be > 0."}},
      {"plane 2 without trial weights",
       2,
       [](TestProject& t) { t.m.RunData.TrialWeights[2].Weight = {}; },
       {weightZero + " 2\nmust be > 0."}},
      {"trial weights that nearly cancel pass",
       1,
       [](TestProject& t) {
         // Weights of 10 at 0 and at 180 degrees sum to nearly nothing, yet no message is
         // expected, so the weight check does not refuse this pair.
         t.SetTrialWeight(1, 0, 10, 0);
         t.SetTrialWeight(1, 1, 10, 180);
       },
       {}},
      {"one plane, trial run equal to the initial run",
       1,
       [](TestProject& t) {
         // A trial run equal to the initial run gives a zero coefficient. For one plane the
         // refusal arrives as the " 11 Division by zero" message.
         t.m.RunData.Results[1] = t.m.RunData.Results[0];
         t.Keep(1, false);
       },
       {" 11 Division by zero"}},
      {"a channel left out of the solution reads 0 in the trial run",
       1,
       [](TestProject& t) {
         // An excluded channel is exempt from the amplitude > 0 check, both here for a trial run
         // and below for a missing trim reading.
         t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
         t.m.RunData.Results[1].Amp1x[3] = 0;
       },
       {}},
      {"a channel left out of the solution has no trim reading",
       1,
       [](TestProject& t) {
         t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
         t.SetReading(2, 2, Polar(0.4, 20));
         t.run.SetTrimMode(true);
       },
       {}},
      {"plane 2 trial run equal to plane 1's kept run",
       2,
       [](TestProject& t) {
         t.Keep(1, true);
         // With plane 1 kept, plane 2's base is run 1, so a run 2 equal to it gives a zero
         // coefficient column and a zero determinant.
         t.m.RunData.Results[2] = t.m.RunData.Results[1];
       },
       {"Matrix Determinant == 0. Invalid Data Entry."}},
  };
  for (const auto& c : cases) {
    // Two channels give positions on channels 2 and 3.
    TestProject t(c.planes, 2);
    const LinearMachine machine = Machine(c.planes, 2);
    machine.RecordTrialRuns(t);
    c.spoil(t);
    BalanceSolution s;
    const bool solved = CalcBalanceSolution(t.m, s);
    EXPECT_EQ(t.ui.messages, c.messages) << c.name;
    if (c.messages.empty()) {
      EXPECT_TRUE(solved) << c.name;
    } else {
      EXPECT_FALSE(solved) << c.name;
      // A refused solution must return false and leave SolutionValid false.
      EXPECT_FALSE(s.SolutionValid) << c.name;
    }
  }
}

TEST(CalcBalanceSolution, TachAndUnusedChannelsAreSkipped) {
  // Channel 2 unused, channels 3 and 5 respond: channel 5 is position 2 and
  // its messages name channel 5.
  TestProject t(1, 4);
  auto& c = t.m.ProjectSetup.Channels;
  // Unused channels 2 and 4 are skipped, so channel 5 becomes position 2.
  c.ChannelType[2] = kUnused;
  c.ChannelType[4] = kUnused;
  for (int r = 0; r <= 1; ++r) {
    t.SetReading(r, 3, Polar(2 + r, 10));
    t.SetReading(r, 5, Polar(3 + r, 50));
  }
  t.SetTrialWeight(1, 0, 20, 0);
  // Zeroing channel 5's trial amplitude provokes one message, which must name channel 5, not
  // position 2.
  t.m.RunData.Results[1].Amp1x[5] = 0;
  BalanceSolution s;
  EXPECT_FALSE(CalcBalanceSolution(t.m, s));
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_NE(t.ui.messages[0].find("Channel  5\n"), std::string::npos);
  // ResponseChannelList gives the responding channels in position order, without unused ones.
  EXPECT_EQ(ResponseChannelList(t.m), (std::vector<int>{3, 5}));
}

// ---- split onto fixed locations ----

TEST(SplitCorrections, TwoNeighbouringLocations) {
  const double toRad = kPi / 180;
  struct Case {
    const char* name;
    Integer mode;
    long count;
    float offset;
    PolarVec correction;
    bool done;
    PolarVec low, high;
  };
  // Ten locations from offset 0 lie 36 degrees apart, so a correction of 100 at 50 falls between
  // 36 and 72. The law of sines gives 100·sin(72−50)/sin 36 at 36 and 100·sin(50−36)/sin 36 at 72.
  // With offset 10 the locations are 10, 46, … 334, so 5 falls between 334 and 10, giving sin 5
  // and sin 31.
  const Case cases[] = {
      {"10 from 0, 100 at 50",
       1,
       10,
       0,
       {100, 50},
       true,
       {static_cast<float>(100 * std::sin(22 * toRad) / std::sin(36 * toRad)), 36},
       {static_cast<float>(100 * std::sin(14 * toRad) / std::sin(36 * toRad)), 72}},
      {"10 from 10, correction at 5 below the start",
       1,
       10,
       10,
       {100, 5},
       true,
       {static_cast<float>(100 * std::sin(5 * toRad) / std::sin(36 * toRad)), 334},
       {static_cast<float>(100 * std::sin(31 * toRad) / std::sin(36 * toRad)), 10}},
      {"exactly on a location", 2, 10, 0, {80, 72}, true, {0, 36}, {80, 72}},
      {"exactly at 360", 1, 10, 0, {80, 360}, true, {0, 324}, {80, 0}},
      {"two opposite locations", 1, 2, 0, {80, 50}, false, {0, 0}, {0, 180}},
      {"one location", 1, 1, 0, {80, 50}, false, {}, {}},
      {"any location", 0, 10, 0, {80, 50}, false, {}, {}},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    auto& planes = t.m.ProjectSetup.Planes;
    planes.LocationMode[1] = c.mode;
    planes.LocationCount[1] = c.count;
    planes.LocationOffset[1] = c.offset;
    BalanceSolution s;
    s.Corrections[1] = c.correction;
    SplitCorrections(t.m, s);
    EXPECT_EQ(s.SplitDone[1], c.done) << c.name;
    if (!c.done) continue;
    EXPECT_NEAR(s.SplitLow[1].mag, c.low.mag, 1e-4) << c.name;
    EXPECT_NEAR(s.SplitLow[1].deg, c.low.deg, 1e-4) << c.name;
    EXPECT_NEAR(s.SplitHigh[1].mag, c.high.mag, 1e-4) << c.name;
    EXPECT_NEAR(s.SplitHigh[1].deg, c.high.deg, 1e-4) << c.name;
    // Splitting writes SplitLow and SplitHigh only; the correction keeps its angle, including 360.
    EXPECT_EQ(s.Corrections[1].deg, c.correction.deg) << c.name;
  }
}

TEST(SplitWeight, MassesActTogetherAsTheWeight) {
  // The two masses add up (as vectors) to the weight they replace.
  const float cases[][3] = {{36, 72, 50}, {334, 10, 5}, {0, 90, 30}, {300, 350, 349}};
  for (const auto& c : cases) {
    // Arguments are the two location angles, the weight's angle and its magnitude, as the
    // Polar(25, c[2]) check shows. The {334, 10, 5} case crosses 0 degrees.
    const SplitResult r = SplitWeight(c[0], c[1], c[2], 25);
    ASSERT_TRUE(r.computed);
    const Cplx sum = AsCplx(r.atA) + AsCplx(r.atB);
    EXPECT_NEAR(std::abs(sum - Polar(25, c[2])), 0, 1e-4) << c[0] << " " << c[1];
  }
}

}  // namespace
}  // namespace orvella
