#include "balance/SolverOptions.h"

#include <algorithm>
#include <cmath>

namespace orvella {

namespace {

int PlaneCountOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

Complex AsComplex(RectVec v) {
  return {v.x, v.y};
}

// The problem over the included positions (or all of them).
MinMaxProblem ProblemOf(const Project& m, const BalanceSolution& s,
                        const std::vector<Complex>& reference, bool allPositions) {
  MinMaxProblem p;
  const std::vector<int> channels = ResponseChannelList(m);
  const int planes = PlaneCountOf(m);
  for (std::size_t j = 0; j < channels.size() && j < reference.size(); ++j) {
    if (!allPositions && m.ProjectSetup.Channels.ExcludeFromSolution[channels[j]] != 0) continue;
    std::vector<Complex> row;
    for (int q = 1; q <= planes; ++q)
      row.push_back(AsComplex(s.InfluenceCoeffs[static_cast<int>(j) + 1][q]));
    p.a.push_back(row);
    p.b.push_back(reference[j]);
  }
  return p;
}

}  // namespace

std::vector<Complex> SolutionReference(const Project& m, const BalanceSolution& s) {
  const int planes = PlaneCountOf(m);
  const int n = static_cast<int>(ResponseChannelList(m).size());
  // The multi-plane solver has already moved every kept trial run into
  // slot 0; the one-plane solver reads the kept trial run directly.
  const int slot = m.Run().TrimMode() != 0                                         ? planes + 1
                   : planes == 1 && m.RunData.TrialWeights[1].KeepTrialWeight != 0 ? 1
                                                                                   : 0;
  std::vector<Complex> b;
  for (int j = 1; j <= n; ++j) b.push_back(AsComplex(s.ResponseVectors[slot][j]));
  return b;
}

std::vector<Complex> CorrectionsOf(const Project& m, const BalanceSolution& s) {
  std::vector<Complex> c;
  for (int q = 1; q <= PlaneCountOf(m); ++q) c.push_back(AsComplex(PolarToRect(s.Corrections[q])));
  return c;
}

bool GoodmanSetAside(const Project& m, const SolverOptions& o) {
  return o.minMax && m.RunData.GoodmanOption == 1;
}

bool CalcBaseSolution(Project& m, BalanceSolution& s, const SolverOptions& o) {
  if (!GoodmanSetAside(m, o)) return CalcBalanceSolution(m, s);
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
  MinMaxProblem problem = ProblemOf(m, s, reference, false);
  problem.maxWeight = o.maxWeight;
  problem.maxWeight.resize(static_cast<std::size_t>(planes), 0.0);

  const std::vector<Complex> leastSquares = CorrectionsOf(m, s);
  out.leastSquaresWorst = WorstResidual(problem, leastSquares);
  const ScaledCorrections scaled = ScaleToLimits(leastSquares, problem.maxWeight);
  std::vector<Complex> chosen = scaled.c;
  out.scaleFactor = scaled.factor;
  out.binding = scaled.binding;
  out.worst = WorstResidual(problem, chosen);
  out.limitedLeastSquaresWorst = out.worst;
  if (o.minMax) {
    const MinMaxResult r = SolveMinMax(problem);
    out.lowerBound = r.lowerBound;
    // Rounding can leave the barrier's answer a hair above a corner it
    // cannot reach exactly; the least-squares answer is kept then.
    if (r.worst <= out.worst) {
      chosen = r.c;
      out.worst = r.worst;
      out.scaleFactor = 1;
      out.binding = r.binding;
    }
  }

  for (int q = 1; q <= planes; ++q) {
    const Complex c = chosen[static_cast<std::size_t>(q - 1)];
    s.Corrections[q] = RectToPolar(static_cast<float>(c.real()), static_cast<float>(c.imag()));
  }
  const MinMaxProblem all = ProblemOf(m, s, reference, true);
  if (planes > 1 || all.b.size() > 1) {
    const std::vector<Complex> applied = CorrectionsOf(m, s);
    for (std::size_t j = 0; j < all.b.size(); ++j) {
      Complex e = all.b[j];
      for (std::size_t q = 0; q < applied.size(); ++q) e += all.a[j][q] * applied[q];
      s.ExpectedResults[static_cast<int>(j) + 1] =
          RectToPolar(static_cast<float>(e.real()), static_cast<float>(e.imag()));
    }
  }
  SplitCorrections(m, s);
  return out;
}

}  // namespace orvella
