/*
 * Turns the recorded 1x amplitude and phase readings into rectangular response vectors, checks
 * them and the trial weights, solves for the correction weights and splits each correction onto
 * fixed locations. CalcBalanceSolution runs these steps in order on one shared BalanceSolution,
 * and a step that fails clears SolutionValid so that the solver and the split are skipped. The
 * multi-plane path solves the normal equations (H·A)x = H·b, where H starts as the conjugate
 * transpose of the influence matrix. When weighted, it rescales H and solves again. Every
 * intermediate here passes through Round32, so a non-finite result throws ArithmeticFailure and
 * ends the current step.
 */
#include "balance/BalanceCalcs.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "balance/Runout.h"
#include "model/Units.h"

namespace orvella {

const char* const kSingularMatrixMessage = "Matrix Determinant == 0. Invalid Data Entry.";

namespace {

// A 64-bit intermediate rounded to the 32-bit float the procedure keeps.
float Round32(double v) {
  // Narrowing a double beyond the float range gives infinity, and a NaN input stays NaN; both are
  // caught on the next line and reported as an overflow.
  const auto f = static_cast<float>(v);
  if (!std::isfinite(f)) throw ArithmeticFailure(ArithmeticFailure::kOverflow);
  return f;
}

RectVec CplxAdd(RectVec a, RectVec b) {
  // Each component is summed in double and rounded once, so a complex addition costs exactly one
  // float rounding per part.
  return {Round32(static_cast<double>(a.x) + b.x), Round32(static_cast<double>(a.y) + b.y)};
}

float SquaredMagnitude(RectVec a) {
  const double x = a.x, y = a.y;
  // Gives |a|² without a square root, which is enough for comparing pivots and summing residuals;
  // for example {3, 4} gives 25.
  return Round32(x * x + y * y);
}

int PlanesOf(const Project& m) {
  // Clamping keeps a zero or oversized stored count from indexing past the per-plane tables.
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

bool Excluded(const Project& m, int channel) {
  return m.ProjectSetup.Channels.ExcludeFromSolution[channel] != 0;
}

bool Kept(const Project& m, int plane) {
  return m.RunData.TrialWeights[plane].KeepTrialWeight != 0;
}

std::string ZeroVectorMessage(bool trim, int channel) {
  return std::string(trim ? "Unable to Calculate a Trim Balance Solution."
                          : "Unable to Calculate a Trial Balance Solution.") +
         "\nThe 1x Amplitude value for Channel " + FormatStr(channel) + "\nmust be > 0.";
}

}  // namespace

std::vector<int> ResponseChannelList(const Project& m) {
  std::vector<int> list;
  for (int ch = 1; ch <= kChannels; ++ch) {
    const int type = m.ProjectSetup.Channels.ChannelType[ch];
    // Response positions are numbered by push order, so every solver maps position j to list[j -
    // 1].
    if (type != kTach && type != kUnused) list.push_back(ch);
  }
  return list;
}

CMatrix MatConjTranspose(const CMatrix& a, int rows, int cols) {
  CMatrix b;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) b(c, r) = {a(r, c).x, -a(r, c).y};
  return b;
}

CMatrix MatMultiply(const CMatrix& a, const CMatrix& b, int rows, int inner, int cols) {
  CMatrix c;
  for (int i = 1; i <= rows; ++i) {
    for (int k = 1; k <= cols; ++k) {
      RectVec sum{0, 0};
      // The accumulator is rounded after every addition, so the result depends on summing m in
      // ascending order.
      for (int m = 1; m <= inner; ++m) sum = CplxAdd(sum, CplxMul(a(i, m), b(m, k)));
      c(i, k) = sum;
    }
  }
  return c;
}

CMatrix MatAdd(const CMatrix& a, const CMatrix& b, int rows, int cols) {
  CMatrix c;
  for (int r = 1; r <= rows; ++r)
    for (int col = 1; col <= cols; ++col) c(r, col) = CplxAdd(a(r, col), b(r, col));
  return c;
}

bool MatInvert(const CMatrix& g, int n, CMatrix& inverse) {
  // Augmented matrix [G | I], n rows and 2n columns.
  CMatrix w;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      w(i, j) = g(i, j);
      // The right half starts as the identity; the same row operations that reduce G to the
      // identity turn this half into G⁻¹.
      w(i, n + j) = {i == j ? 1.0f : 0.0f, 0.0f};
    }
  }
  const int cols = 2 * n;
  for (int k = 1; k <= n; ++k) {
    const int r = k;
    int pivot = r;
    float largest = SquaredMagnitude(w(r, k));
    for (int i = r + 1; i <= n; ++i) {
      const float sq = SquaredMagnitude(w(i, k));
      if (sq > largest) {  // the first of equal rows wins
        largest = sq;
        pivot = i;
      }
    }
    // The test is on the squared magnitude, so any pivot with magnitude below 1e-7 counts as
    // singular.
    if (largest < 1e-14) return false;
    if (pivot != r)
      for (int c = k; c <= cols; ++c) std::swap(w(pivot, c), w(r, c));
    const RectVec recip = CplxRecip(w(r, k));
    // Scales the pivot row so that w(r, k) becomes 1, which the elimination below and the back
    // substitution rely on.
    for (int c = k; c <= cols; ++c) w(r, c) = CplxMul(w(r, c), recip);
    for (int i = r + 1; i <= n; ++i) {
      const RectVec f = w(i, k);
      // Only rows below are eliminated here, which leaves the left half upper triangular with a
      // unit diagonal.
      for (int c = k; c <= cols; ++c) w(i, c) = CplxSub(w(i, c), CplxMul(f, w(r, c)));
    }
  }
  // Complete back substitution: every row above is cleared against every
  // row below it, not only its neighbour.
  for (int i = n - 1; i >= 1; --i) {
    for (int j = i + 1; j <= n; ++j) {
      const RectVec f = w(i, j);
      // Rows below i have already been reduced to their diagonal 1, so subtracting f times row j
      // clears w(i, j); columns left of j are zero in row j.
      for (int c = j; c <= cols; ++c) w(i, c) = CplxSub(w(i, c), CplxMul(f, w(j, c)));
    }
  }
  // Reset first so that elements beyond n are zero rather than left over.
  inverse = CMatrix();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) inverse(i, j) = w(i, n + j);
  return true;
}

void GoodmanReweight(CMatrix& h, const CMatrix& residual, float rms, int planes, int positions) {
  for (int j = 1; j <= positions; ++j) {
    // The weight is real, so it scales column j of H without changing its phase.
    const RectVec weight{RectToPolar(residual(j, 1)).mag, 0};
    // For example, a residual of magnitude 2 with an RMS of 1 doubles column j, while a position
    // fitting better than the RMS loses influence.
    for (int p = 1; p <= planes; ++p) h(p, j) = CplxDiv(CplxMul(h(p, j), weight), {rms, 0});
  }
}

ResidualSpread MeasureResiduals(const CMatrix& residual, int positions) {
  float sum = 0, largest = 0;
  for (int j = 1; j <= positions; ++j) {
    sum = Round32(static_cast<double>(sum) + SquaredMagnitude(residual(j, 1)));
    largest = std::max(largest, RectToPolar(residual(j, 1)).mag);
  }
  ResidualSpread spread;
  // With no positions, both rms and pct stay 0.
  if (positions < 1) return spread;
  spread.rms = Round32(std::sqrt(static_cast<double>(sum) / positions));
  if (spread.rms == 0) return spread;  // a perfect fit: nothing left to reweight
  // For example, residuals of 3 and 4 give a sum of 25, an rms of √12.5 ≈ 3.536, a largest of 4
  // and a pct of 13.1, which rounds to 13.
  const double pct = (static_cast<double>(largest) - spread.rms) / spread.rms * 100.0;
  spread.pct = static_cast<Integer>(std::nearbyint(pct));
  return spread;
}

void SolveSinglePlane(const Project& m, BalanceSolution& s) {
  const std::vector<int> channels = ResponseChannelList(m);
  const int n = static_cast<int>(channels.size());
  // Slot 0 holds the reference run, slot 1 the trial run and slot 2 the trim run;
  // CheckEffectiveWeights has already rejected a zero weight w.
  const RectVec w = s.EffectiveTrialWeights[1];
  const auto& rv = s.ResponseVectors;

  std::array<RectVec, 9> alpha{}, ref{};
  for (int j = 1; j <= n; ++j) {
    alpha[j] = CplxDiv(CplxSub(rv[1][j], rv[0][j]), w);
    s.InfluenceCoeffs[j][1] = alpha[j];
  }
  for (int j = 1; j <= n; ++j) {
    // The vibration to cancel is the trim run in trim mode, otherwise the trial run when its
    // weight stays on the rotor, and otherwise the reference run.
    ref[j] = m.Run().TrimMode() != 0 ? rv[2][j] : Kept(m, 1) ? rv[1][j] : rv[0][j];
  }

  RectVec sum{0, 0};
  int count = 0;
  for (int j = 1; j <= n; ++j) {
    if (Excluded(m, channels[j - 1])) continue;
    // Each included channel gives its own estimate ref/alpha, and these are averaged; excluded
    // channels still get coefficients and expected results.
    sum = CplxAdd(sum, CplxDiv(ref[j], alpha[j]));
    ++count;
  }
  RectVec x{0, 0};
  // When every channel is excluded, count is 0 and x stays zero, which gives a zero-magnitude
  // correction.
  if (count > 1) {
    x = {Round32(static_cast<double>(sum.x) / count), Round32(static_cast<double>(sum.y) / count)};
  } else if (count == 1) {
    x = sum;
  }
  PolarVec correction = RectToPolar(x);
  correction.deg = Opposite(correction.deg, /*inclusive=*/true);
  s.Corrections[1] = correction;

  if (n < 2) return;  // one channel: no expected results
  const RectVec c = PolarToRect(correction);
  for (int j = 1; j <= n; ++j)
    s.ExpectedResults[j] = RectToPolar(CplxAdd(CplxMul(alpha[j], c), ref[j]));
}

bool SolveMultiPlane(const Project& m, BalanceSolution& s) {
  const std::vector<int> channels = ResponseChannelList(m);
  const int n = static_cast<int>(channels.size());
  const int planes = PlanesOf(m);
  auto& rv = s.ResponseVectors;

  int included = 0;
  for (int ch : channels) included += Excluded(m, ch) ? 0 : 1;
  // When included channels equal planes, the least-squares fit is already exact, so there is
  // nothing to reweight.
  const bool weighted = m.RunData.GoodmanOption == 1 && included > planes;

  // Influence matrix; with a kept trial weight the next plane's effect is
  // measured against this plane's trial run.
  CMatrix a, aw;
  for (int p = 1; p <= planes; ++p) {
    for (int j = 1; j <= n; ++j) {
      const RectVec coeff = CplxDiv(CplxSub(rv[p][j], rv[0][j]), s.EffectiveTrialWeights[p]);
      s.InfluenceCoeffs[j][p] = coeff;
      a(j, p) = coeff;
      // Excluded channels become zero rows in aw, so they add nothing to H·aw or H·b; a keeps them
      // for the expected results.
      aw(j, p) = Excluded(m, channels[j - 1]) ? RectVec{0, 0} : coeff;
      // This overwrites s.ResponseVectors slot 0 in place after plane p's coefficient is taken, so
      // plane p + 1 is measured from plane p's run, and b below uses the last kept run.
      if (Kept(m, p)) rv[0][j] = rv[p][j];
    }
  }
  CMatrix b;
  for (int j = 1; j <= n; ++j) b(j, 1) = m.Run().TrimMode() != 0 ? rv[planes + 1][j] : rv[0][j];

  CMatrix h = MatConjTranspose(aw, n, planes);
  CMatrix c;
  s.GoodmanPasses = 0;
  for (;;) {
    // G = H·aw is planes × planes, and its inverse with H gives the least-squares solution of aw·x
    // = b.
    const CMatrix g = MatMultiply(h, aw, planes, n, planes);
    CMatrix gi;
    // On a singular matrix the loop stops; Corrections keep whatever an earlier pass wrote.
    if (!MatInvert(g, planes, gi)) {
      m.ui().ShowMessage(kSingularMatrixMessage);
      return false;
    }
    const CMatrix q = MatMultiply(gi, h, planes, planes, n);
    const CMatrix x = MatMultiply(q, b, planes, n, 1);
    for (int p = 1; p <= planes; ++p) {
      PolarVec correction = RectToPolar(x(p, 1));
      correction.deg = Opposite(correction.deg, /*inclusive=*/false);
      s.Corrections[p] = correction;
      c(p, 1) = PolarToRect(correction);
    }
    // The residual is the vibration predicted at each position once c is added.
    const CMatrix r = MatAdd(MatMultiply(aw, c, n, planes, 1), b, n, 1);
    if (!weighted) break;

    ++s.GoodmanPasses;
    const ResidualSpread spread = MeasureResiduals(r, n);
    // H is rescaled only when the worst residual exceeds the RMS by more than 5 %; the loop then
    // repeats with the new H and the unchanged aw, for at most n passes.
    if (spread.pct > 5) GoodmanReweight(h, r, spread.rms, planes, n);
    if (!(s.GoodmanPasses < n && spread.pct > 5)) break;
  }

  // Expected results with the full coefficients: excluded positions show
  // what the correction does to them too.
  const CMatrix e = MatAdd(MatMultiply(a, c, n, planes, 1), b, n, 1);
  for (int j = 1; j <= n; ++j) s.ExpectedResults[j] = RectToPolar(e(j, 1));
  return true;
}

EffectiveWeight CalcEffWt(const Project& m, int plane) {
  const auto& tw = m.RunData.TrialWeights[plane];
  EffectiveWeight w;
  w.rect = VectorSumRect(tw.Weight, tw.Angle);
  // Both forms are kept so that callers can use either without converting again.
  w.polar = RectToPolar(w.rect);
  return w;
}

void PrepareResponseVectors(Project& m, BalanceSolution& s) {
  const int planes = PlanesOf(m);
  const bool trim = m.Run().TrimMode() != 0;
  const auto& results = m.RunData.Results;

  // Builds slot r of response position j from channel k; false for a zero
  // vector.
  auto build = [&](int r, int j, int k) {
    float amp = results[r].Amp1x[k];
    float degrees = results[r].Phase1x[k];
    // Runout is subtracted only from a nonzero reading, so a zero amplitude stays zero and is
    // reported below.
    if (amp > 0 && m.Run().RunoutCompOn() != 0) {
      const PolarVec v = SubtractRunout(m, k, amp, degrees);
      amp = v.mag;
      degrees = v.deg;
    }
    const double rad = degrees * kPi / 180.0;
    // For example, amplitude 2 at 90° gives about {0, 2}; amplitude and phase are taken as degrees
    // counterclockwise from the x axis.
    const RectVec v{Round32(amp * std::cos(rad)), Round32(amp * std::sin(rad))};
    s.ResponseVectors[r][j] = v;
    return !(v.x == 0 && v.y == 0);
  };

  // A channel left out of the solution may read 0: its vectors only feed
  // the expected results shown for it.
  int j = 0;
  for (int k : ResponseChannelList(m)) {
    ++j;
    const bool needed = !Excluded(m, k);
    // Slots 0..planes hold the reference run and one trial run per plane.
    for (int r = 0; r <= planes; ++r) {
      if (!build(r, j, k) && needed) {
        m.ui().ShowMessage(ZeroVectorMessage(false, k));
        s.SolutionValid = false;
        return;
      }
    }
    // build is evaluated before the needed test, so an excluded channel's trim vector is still
    // stored even when it is zero.
    if (trim && !build(planes + 1, j, k) && needed) {
      m.ui().ShowMessage(ZeroVectorMessage(true, k));
      s.SolutionValid = false;
      return;
    }
  }
}

void CheckEffectiveWeights(Project& m, BalanceSolution& s) {
  const int planes = PlanesOf(m);
  for (int p = 1; p <= planes; ++p) {
    const RectVec w = CalcEffWt(m, p).rect;
    s.EffectiveTrialWeights[p] = w;
    // The check stops at the first zero plane, leaving later planes' EffectiveTrialWeights as they
    // were.
    if (w.x == 0 && w.y == 0) {
      m.ui().ShowMessage(
          "Unable to calculate a Balance Solution.\nThe effective weight on Balance Plane " +
          FormatStr(p) + "\nmust be > 0.");
      s.SolutionValid = false;
      return;
    }
  }
}

bool CalcBalanceSolution(Project& m, BalanceSolution& s) {
  // Reset before the steps, because each step only ever clears it.
  s.SolutionValid = true;
  s.FromStoredCoefficients = false;
  // An arithmetic failure ends the step it happens in and is shown as its
  // number and description.
  auto trapped = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const ArithmeticFailure& e) {
      m.ui().ShowMessage(FormatStr(e.number) + " " + e.what());
      s.SolutionValid = false;
    }
  };
  trapped([&] { PrepareResponseVectors(m, s); });
  // This check runs even when the vectors failed, so both messages can appear.
  trapped([&] { CheckEffectiveWeights(m, s); });
  if (s.SolutionValid) {
    trapped([&] {
      if (PlanesOf(m) == 1) {
        SolveSinglePlane(m, s);
      } else if (!SolveMultiPlane(m, s)) {
        s.SolutionValid = false;
      }
    });
  }
  // The split reads Corrections, so it runs only after a solver has filled them without failure.
  if (s.SolutionValid) SplitCorrections(m, s);
  return s.SolutionValid;
}

SplitResult SplitWeight(float angleA, float angleB, float theta, float w) {
  float a = angleA, b = angleB, t = theta;
  // The angles are unwrapped so that b and t are not below a; for example a = 300 and b = 30
  // become b = 390, and theta = 10 becomes 370.
  if (a > b) b = Round32(b + 360.0);
  if (a > t) t = Round32(t + 360.0);
  SplitResult result;
  const double toRad = kPi / 180.0;
  const double sinAB = std::sin(std::fabs(static_cast<double>(a) - b) * toRad);
  // Identical or opposite locations cannot hold a weight at another angle;
  // the division would ask for unbounded masses.
  result.computed = std::fabs(sinAB) >= 1e-6;
  if (result.computed) {
    // By the law of sines, a = 0, b = 90, t = 45 and w = 10 give 10·sin45° ≈ 7.071 at both A and
    // B.
    result.atB.mag = Round32(w * std::sin(std::fabs(static_cast<double>(t) - a) * toRad) / sinAB);
    result.atA.mag = Round32(w * std::sin(std::fabs(static_cast<double>(t) - b) * toRad) / sinAB);
  }
  if (a >= 360) a = Round32(a - 360.0);
  if (b >= 360) b = Round32(b - 360.0);
  result.atA.deg = a;
  result.atB.deg = b;
  return result;
}

void SplitCorrections(const Project& m, BalanceSolution& s) {
  const auto& planesSetup = m.ProjectSetup.Planes;
  for (int p = 1; p <= PlanesOf(m); ++p) {
    // Cleared first, so a plane skipped below reports no split.
    s.SplitDone[p] = false;
    const long count = planesSetup.LocationCount[p];
    if (planesSetup.LocationMode[p] == 0 || count < 1) continue;
    const PolarVec correction = s.Corrections[p];
    // For example, 6 locations give a step of 60°.
    const float step = Round32(360.0 / static_cast<double>(count));
    float upper = planesSetup.LocationOffset[p];
    // Steps from the offset to the first location at or above the correction angle; an offset of
    // 10 and a correction at 100° give upper 130 and lower 70.
    while (upper < correction.deg) {
      const float next = Round32(static_cast<double>(upper) + step);
      if (next == upper) break;  // a start angle so large that the step is lost
      upper = next;
    }
    float lower = Round32(static_cast<double>(upper) - step);
    // An offset of 10 and a correction at 5° give upper 10 and lower -50, which wraps to 310;
    // SplitWeight then unwraps it again.
    if (lower < 0) lower = Round32(lower + 360.0);
    const SplitResult split = SplitWeight(lower, upper, correction.deg, correction.mag);
    s.SplitLow[p] = split.atA;
    s.SplitHigh[p] = split.atB;
    s.SplitDone[p] = split.computed;
  }
}

}  // namespace orvella
