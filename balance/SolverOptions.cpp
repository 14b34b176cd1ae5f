/*
 * Turns a computed balance solution into the problem the optional solvers work on: one row per
 * response position, holding its influence coefficients and its reference response. From that
 * problem it picks the corrections. It starts with the least-squares answer, sensor-weighted if
 * asked. If that answer breaks a limit, it is pulled within the limits. The min-max answer then
 * replaces it when that is no worse. ApplySolverOptions writes the chosen corrections back,
 * recomputes the expected results over every position and calls SplitCorrections last.
 * CalcBaseSolution produces the solution beforehand, with Goodman's option switched off only while
 * the worst-sensor solver is on.
 */
#include "balance/SolverOptions.h"

#include <algorithm>
#include <cmath>

#include "balance/LimitedLeastSquares.h"

namespace orvella {

namespace {

int PlaneCountOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

Complex AsComplex(RectVec v) {
  return {v.x, v.y};
}

// The problem over the included positions (or all of them), with the
// weight of each row: a position excluded from the solution or weighing 0
// is left out unless allPositions.
MinMaxProblem ProblemOf(const Project& m, const BalanceSolution& s,
                        const std::vector<Complex>& reference, bool allPositions,
                        const std::vector<double>& channelWeights,
                        std::vector<double>* rowWeights) {
  MinMaxProblem p;
  const std::vector<int> channels = ResponseChannelList(m);
  const int planes = PlaneCountOf(m);
  // Rows are paired with channels by position j in ResponseChannelList; the loop stops at the
  // shorter of the channel list and the reference.
  for (std::size_t j = 0; j < channels.size() && j < reference.size(); ++j) {
    const int ch = channels[j];
    // Weights are indexed by channel number minus 1, not by row, and a channel beyond the weight
    // vector weighs 1.
    const double w = static_cast<std::size_t>(ch - 1) < channelWeights.size()
                         ? channelWeights[static_cast<std::size_t>(ch - 1)]
                         : 1.0;
    // Skipping here keeps p.a, p.b and rowWeights aligned, since each gets exactly one entry per
    // kept row; allPositions keeps every row, excluded or zero-weighted.
    if (!allPositions && (m.ProjectSetup.Channels.ExcludeFromSolution[ch] != 0 || !(w > 0)))
      continue;
    std::vector<Complex> row;
    for (int q = 1; q <= planes; ++q)
      row.push_back(AsComplex(s.InfluenceCoeffs[static_cast<int>(j) + 1][q]));
    p.a.push_back(row);
    p.b.push_back(reference[j]);
    if (rowWeights != nullptr) rowWeights->push_back(w);
  }
  return p;
}

MinMaxProblem ProblemOf(const Project& m, const BalanceSolution& s,
                        const std::vector<Complex>& reference, bool allPositions) {
  // With no channel weights every row weighs 1, so when allPositions is false only the excluded
  // channels are dropped.
  return ProblemOf(m, s, reference, allPositions, {}, nullptr);
}

// Rows multiplied by their weights: the worst-sensor solver's max w |r|.
MinMaxProblem WeightedRows(MinMaxProblem p, const std::vector<double>& w) {
  // w needs one entry per row of p, as the rowWeights that ProblemOf fills provide.
  for (std::size_t j = 0; j < p.b.size(); ++j) {
    p.b[j] *= w[j];
    for (Complex& a : p.a[j]) a *= w[j];
  }
  return p;
}

// One plane: the weighted average of the corrections each sensor alone asks
// for, the one-plane solver's rule with weights.
std::vector<Complex> WeightedAverage(const MinMaxProblem& p, const std::vector<double>& w) {
  Complex sum = 0;
  double total = 0;
  for (std::size_t j = 0; j < p.b.size(); ++j) {
    // A sensor the plane does not move cannot ask for a correction, so it and its weight are
    // skipped; with none left the result is 0.
    if (p.a[j][0] == Complex(0)) continue;
    // Each sensor asks for -b/a. E.g. asks of 2 and 4 with weights 1 and 3 give (2 + 12) / 4 =
    // 3.5.
    sum -= w[j] * p.b[j] / p.a[j][0];
    total += w[j];
  }
  return {total > 0 ? sum / total : Complex(0)};
}

bool BreaksALimit(const std::vector<Complex>& c, const std::vector<double>& maxWeight) {
  for (std::size_t q = 0; q < c.size() && q < maxWeight.size(); ++q)
    if (maxWeight[q] > 0 && std::abs(c[q]) > maxWeight[q]) return true;
  return false;
}

}  // namespace

std::vector<double> SolverOptions::SensorWeightsFor(int speed) const {
  // Every channel starts at 1. The general weights are laid over that, then the speed's own
  // weights; a negative entry at either layer keeps the value beneath it. E.g. sensorWeight {2}
  // with a speed entry {-1, 0} gives channel 1 weight 2 and channel 2 weight 0.
  std::vector<double> w(kChannels, 1.0);
  for (std::size_t i = 0; i < w.size() && i < sensorWeight.size(); ++i)
    if (sensorWeight[i] >= 0) w[i] = sensorWeight[i];
  const auto it = speedSensorWeight.find(speed);
  if (it != speedSensorWeight.end())
    for (std::size_t i = 0; i < w.size() && i < it->second.size(); ++i)
      if (it->second[i] >= 0) w[i] = it->second[i];
  return w;
}

bool SolverOptions::Weighted(int speed) const {
  // True as soon as any channel's resulting weight differs from 1, a weight of 0 included.
  for (double w : SensorWeightsFor(speed))
    if (w != 1) return true;
  return false;
}

std::vector<Complex> SolutionReference(const Project& m, const BalanceSolution& s) {
  const int planes = PlaneCountOf(m);
  const int n = static_cast<int>(ResponseChannelList(m).size());
  // The multi-plane solver has already moved every kept trial run into
  // slot 0; the one-plane solver reads the kept trial run directly.
  const int slot = m.Run().TrimMode() != 0                                         ? planes + 1
                   : planes == 1 && m.RunData.TrialWeights[1].KeepTrialWeight != 0 ? 1
                                                                                   : 0;
  std::vector<Complex> b;
  // Entries follow response positions 1..n, the same order in which ProblemOf pairs rows with
  // ResponseChannelList.
  for (int j = 1; j <= n; ++j) b.push_back(AsComplex(s.ResponseVectors[slot][j]));
  return b;
}

MinMaxProblem SolutionProblem(const Project& m, const BalanceSolution& s, const SolverOptions& o,
                              std::vector<double>& weights) {
  // Cleared first because ProblemOf appends to it.
  weights.clear();
  return ProblemOf(m, s, SolutionReference(m, s), false, o.SensorWeightsFor(1), &weights);
}

std::vector<Complex> CorrectionsOf(const Project& m, const BalanceSolution& s) {
  std::vector<Complex> c;
  // Each stored polar correction becomes rectangular and then complex, one per plane starting at
  // plane 1.
  for (int q = 1; q <= PlaneCountOf(m); ++q) c.push_back(AsComplex(PolarToRect(s.Corrections[q])));
  return c;
}

bool GoodmanSetAside(const Project& m, const SolverOptions& o) {
  return o.minMax && m.RunData.GoodmanOption == 1;
}

bool CalcBaseSolution(Project& m, BalanceSolution& s, const SolverOptions& o) {
  if (!GoodmanSetAside(m, o)) return CalcBalanceSolution(m, s);
  // GoodmanOption is cleared only for this one CalcBalanceSolution call and restored after it
  // returns, whether it succeeded or not.
  const Integer goodman = m.RunData.GoodmanOption;
  m.RunData.GoodmanOption = 0;
  const bool ok = CalcBalanceSolution(m, s);
  m.RunData.GoodmanOption = goodman;
  return ok;
}

SolverOutcome ApplySolverOptions(const Project& m, BalanceSolution& s,
                                 const std::vector<Complex>& reference, const SolverOptions& o) {
  SolverOutcome out;
  out.minMax = o.minMax;
  out.goodmanSetAside = GoodmanSetAside(m, o);
  const int planes = PlaneCountOf(m);
  const bool weighted = o.Weighted();
  std::vector<double> w;
  MinMaxProblem problem = ProblemOf(m, s, reference, false, o.SensorWeightsFor(1), &w);
  problem.maxWeight = o.maxWeight;
  // Limits are padded with 0 (no limit) or cut down to exactly one per plane; unlimited is the
  // same problem with no limits at all.
  problem.maxWeight.resize(static_cast<std::size_t>(planes), 0.0);
  MinMaxProblem unlimited = problem;
  unlimited.maxWeight.clear();

  // Least squares as the options define it: the solution's own, or with
  // sensor weights the weighted optimum.
  std::vector<Complex> leastSquares = CorrectionsOf(m, s);
  // Without sensor weights, or with no row left, the solution's own corrections stand as the
  // least-squares answer.
  if (weighted && !problem.b.empty())
    leastSquares =
        planes == 1 ? WeightedAverage(problem, w) : LeastSquaresUnderLimits(unlimited, w).c;
  out.leastSquaresWorst = WorstResidual(problem, leastSquares);
  std::vector<Complex> chosen = leastSquares;
  out.binding.assign(static_cast<std::size_t>(planes), false);
  // A limited answer is sought only when least squares breaks a limit; otherwise binding stays all
  // false and chosen stays the least-squares answer.
  if (BreaksALimit(leastSquares, problem.maxWeight)) {
    if (planes == 1) {
      const ScaledCorrections pulled = ScaleToLimits(leastSquares, problem.maxWeight);
      chosen = pulled.c;
      out.binding = pulled.binding;
    } else {
      const LimitedLeastSquaresResult r = LeastSquaresUnderLimits(problem, w);
      chosen = r.c;
      out.binding = r.binding;
    }
  }
  // Goodman counts as replaced only for more than one plane, and only when least squares was
  // redone because of weights or a broken limit; a min-max run reports goodmanSetAside instead.
  out.goodmanReplaced = !out.goodmanSetAside && m.RunData.GoodmanOption == 1 && planes > 1 &&
                        (weighted || BreaksALimit(leastSquares, problem.maxWeight));
  out.worst = WorstResidual(problem, chosen);
  // The limited least-squares worst is captured before min-max may replace chosen, for the
  // report's comparison line.
  out.limitedLeastSquaresWorst = out.worst;
  if (o.minMax) {
    // Scaling the rows by w makes the solver's goal max w|r|, and the test below compares both
    // answers on those same scaled rows.
    const MinMaxProblem scaled = WeightedRows(problem, w);
    const MinMaxResult r = SolveMinMax(scaled);
    out.lowerBound = r.lowerBound;
    // Rounding can leave the barrier's answer a hair above a corner it
    // cannot reach exactly; the least-squares answer is kept then.
    if (r.worst <= WorstResidual(scaled, chosen)) {
      chosen = r.c;
      // The worst residual is reported unweighted over the unscaled rows, even though the choice
      // was made on weighted ones.
      out.worst = WorstResidual(problem, chosen);
      out.binding = r.binding;
    }
  }

  for (int q = 1; q <= planes; ++q) {
    const Complex c = chosen[static_cast<std::size_t>(q - 1)];
    s.Corrections[q] = RectToPolar(static_cast<float>(c.real()), static_cast<float>(c.imag()));
  }
  // The expected results cover every position, the excluded and zero-weighted ones included.
  const MinMaxProblem all = ProblemOf(m, s, reference, true);
  if (planes > 1 || all.b.size() > 1) {
    // The corrections are read back from s after their narrowing to float, so the expected results
    // match exactly what is stored.
    const std::vector<Complex> applied = CorrectionsOf(m, s);
    for (std::size_t j = 0; j < all.b.size(); ++j) {
      Complex e = all.b[j];
      // Expected response = reference + sum over planes of coefficient × correction; e.g. b = 1, a
      // = 0.5, c = -2 gives 0.
      for (std::size_t q = 0; q < applied.size(); ++q) e += all.a[j][q] * applied[q];
      s.ExpectedResults[static_cast<int>(j) + 1] =
          RectToPolar(static_cast<float>(e.real()), static_cast<float>(e.imag()));
    }
  }
  // Called only after the corrections are final.
  SplitCorrections(m, s);
  return out;
}

}  // namespace orvella
