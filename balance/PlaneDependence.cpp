/*
 * Measures how nearly the balance planes duplicate one another and, when two act nearly alike,
 * finds the best correction without the weaker one. AnalysePlanes normalises the weighted
 * influence columns and forms their Gram matrix. From it, it takes a condition number from the
 * eigenvalues of the matrix's real form and each plane's independent share from the inverse's
 * diagonal. When the smallest share falls below kNearlyAlikeShare, it pairs that plane with its
 * most correlated partner, solves the limited least-squares problem with each of the two removed,
 * and keeps the cheaper one. PlaneDependenceOf builds the problem from a project and solution;
 * PlaneDependenceSection turns the result into report lines.
 */
#include "balance/PlaneDependence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "balance/LimitedLeastSquares.h"
#include "model/Units.h"

namespace orvella {

namespace {

// Eigenvalues of the real symmetric n x n matrix a (row-major) by cyclic
// Jacobi rotations.
std::vector<double> SymmetricEigenvalues(std::vector<double> a, std::size_t n) {
  auto at = [&](std::size_t r, std::size_t c) -> double& { return a[r * n + c]; };
  // Up to 60 sweeps; the loop stops early once the off-diagonal squares fall below 1e-30 of the
  // total.
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0, total = 0;
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) (r == c ? total : off) += at(r, c) * at(r, c);
    if (off <= 1e-30 * (total + off)) break;
    for (std::size_t p = 0; p + 1 < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        if (at(p, q) == 0) continue;
        const double theta = (at(q, q) - at(p, p)) / (2 * at(p, q));
        // t is the smaller-magnitude root of t^2 + 2 theta t - 1 = 0, which zeroes at(p, q) with a
        // rotation of at most 45 degrees.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        // Rotating both columns and rows applies J^T A J, which keeps the matrix symmetric and its
        // eigenvalues unchanged.
        for (std::size_t k = 0; k < n; ++k) {  // columns p, q
          const double kp = at(k, p), kq = at(k, q);
          at(k, p) = c * kp - s * kq;
          at(k, q) = s * kp + c * kq;
        }
        for (std::size_t k = 0; k < n; ++k) {  // rows p, q
          const double pk = at(p, k), qk = at(q, k);
          at(p, k) = c * pk - s * qk;
          at(q, k) = s * pk + c * qk;
        }
      }
    }
  }
  std::vector<double> e(n);
  // The diagonal now holds the eigenvalues, unsorted.
  for (std::size_t i = 0; i < n; ++i) e[i] = at(i, i);
  return e;
}

// The inverse's diagonal of the Hermitian n x n matrix g by Gauss-Jordan;
// empty when g is singular.
std::vector<double> InverseDiagonal(std::vector<Complex> g, std::size_t n) {
  std::vector<Complex> inv(n * n);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < n; ++r)
      if (std::abs(g[r * n + k]) > std::abs(g[pivot * n + k])) pivot = r;
    // The pivot is the largest entry in column k; one below 1e-13 in magnitude means singular, and
    // the function returns an empty vector.
    if (!(std::abs(g[pivot * n + k]) > 1e-13)) return {};
    for (std::size_t c = 0; c < n; ++c) {
      std::swap(g[k * n + c], g[pivot * n + c]);
      std::swap(inv[k * n + c], inv[pivot * n + c]);
    }
    const Complex d = g[k * n + k];
    // The pivot row is normalised and column k is cleared from every other row, with the same
    // operations applied to inv, so inv ends as g^-1.
    for (std::size_t c = 0; c < n; ++c) g[k * n + c] /= d, inv[k * n + c] /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == k) continue;
      const Complex f = g[r * n + k];
      for (std::size_t c = 0; c < n; ++c) {
        g[r * n + c] -= f * g[k * n + c];
        inv[r * n + c] -= f * inv[k * n + c];
      }
    }
  }
  std::vector<double> diag(n);
  for (std::size_t i = 0; i < n; ++i) diag[i] = inv[i * n + i].real();
  return diag;
}

double WeightOf(const std::vector<double>& w, std::size_t j) {
  return j < w.size() ? std::max(0.0, w[j]) : 1.0;
}

// The problem without plane k (its column and its limit).
MinMaxProblem Without(const MinMaxProblem& p, std::size_t k) {
  MinMaxProblem q = p;
  // Each row loses column k. maxWeight is only shortened when it reaches k, because a missing
  // entry already means no limit.
  for (auto& row : q.a) row.erase(row.begin() + static_cast<std::ptrdiff_t>(k));
  if (k < q.maxWeight.size())
    q.maxWeight.erase(q.maxWeight.begin() + static_cast<std::ptrdiff_t>(k));
  return q;
}

std::string Line(const std::string& text) {
  // Report lines end in CR LF.
  return text + "\r\n";
}

PolarVec PolarOf(Complex c) {
  return RectToPolar(static_cast<float>(c.real()), static_cast<float>(c.imag()));
}

}  // namespace

PlaneDependence AnalysePlanes(const MinMaxProblem& p, const std::vector<double>& w,
                              const std::vector<Complex>& current) {
  PlaneDependence d;
  const std::size_t planes = current.size(), n = p.b.size();
  d.independent.assign(planes, 1.0);
  d.sumSquares = WeightedSumOfSquares(p, current, w);
  // With fewer than two planes, each plane stays fully independent and no pair is sought.
  if (planes < 2) return d;

  // Unit columns of the weighted matrix and their Gram matrix.
  std::vector<double> norm(planes, 0.0);
  for (std::size_t q = 0; q < planes; ++q) {
    // norm[q] is the weighted length of column q; a zero column keeps norm 0, and its Gram entries
    // become 0.
    for (std::size_t j = 0; j < n; ++j) norm[q] += WeightOf(w, j) * std::norm(p.a[j][q]);
    norm[q] = std::sqrt(norm[q]);
  }
  std::vector<Complex> g(planes * planes);
  for (std::size_t r = 0; r < planes; ++r)
    for (std::size_t c = 0; c < planes; ++c) {
      Complex sum = 0;
      for (std::size_t j = 0; j < n; ++j) sum += WeightOf(w, j) * std::conj(p.a[j][r]) * p.a[j][c];
      // For nonzero columns, the diagonal is 1 and each |g_rc| <= 1 is the cosine between two
      // columns.
      g[r * planes + c] = norm[r] > 0 && norm[c] > 0 ? sum / (norm[r] * norm[c]) : Complex(0);
    }

  // The singular values squared are G's eigenvalues, each twice an
  // eigenvalue of G's real form [[Re, -Im], [Im, Re]].
  const std::size_t m = 2 * planes;
  std::vector<double> real(m * m);
  for (std::size_t r = 0; r < planes; ++r)
    for (std::size_t c = 0; c < planes; ++c) {
      const Complex v = g[r * planes + c];
      real[(2 * r) * m + 2 * c] = v.real();
      real[(2 * r) * m + 2 * c + 1] = -v.imag();
      real[(2 * r + 1) * m + 2 * c] = v.imag();
      real[(2 * r + 1) * m + 2 * c + 1] = v.real();
    }
  const std::vector<double> e = SymmetricEigenvalues(real, m);
  const double largest = *std::max_element(e.begin(), e.end());
  // Rounding negatives are clamped to 0. Eigenvalues 1.9 and 0.1 give sqrt(19), about 4.36; a zero
  // smallest eigenvalue gives infinity.
  const double smallest = std::max(0.0, *std::min_element(e.begin(), e.end()));
  d.condition =
      smallest > 0 ? std::sqrt(largest / smallest) : std::numeric_limits<double>::infinity();

  // The share of plane q's unit effect outside the span of the others is
  // 1 / sqrt((G^-1)_qq).
  const std::vector<double> inv = InverseDiagonal(g, planes);
  for (std::size_t q = 0; q < planes; ++q)
    d.independent[q] =
        inv.empty() || norm[q] == 0 ? 0.0 : std::clamp(1 / std::sqrt(inv[q]), 0.0, 1.0);

  const auto least = static_cast<std::size_t>(
      std::min_element(d.independent.begin(), d.independent.end()) - d.independent.begin());
  d.nearlyAlike = d.independent[least] < kNearlyAlikeShare;
  if (!d.nearlyAlike) return d;
  std::size_t partner = least == 0 ? 1 : 0;
  // The partner is the plane with the largest |g| against the least independent plane; on ties the
  // earlier plane is kept.
  for (std::size_t q = 0; q < planes; ++q)
    if (q != least && std::abs(g[least * planes + q]) > std::abs(g[least * planes + partner]))
      partner = q;
  d.planeA = static_cast<int>(std::min(least, partner)) + 1;
  d.planeB = static_cast<int>(std::max(least, partner)) + 1;

  // The weaker plane is the one whose leaving out costs the least.
  double best = std::numeric_limits<double>::infinity();
  // Each plane of the pair is removed in turn. A removal costing strictly less replaces the
  // previous choice, so on equal cost the least independent plane is reported as weaker.
  for (const std::size_t k : {least, partner}) {
    const LimitedLeastSquaresResult r = LeastSquaresUnderLimits(Without(p, k), w);
    if (r.sumSquares < best) {
      best = r.sumSquares;
      d.weaker = static_cast<int>(k) + 1;
      d.without = r.c;
      // A 0 is reinserted at k so that `without` keeps one entry per plane.
      d.without.insert(d.without.begin() + static_cast<std::ptrdiff_t>(k), Complex(0));
    }
  }
  d.withoutSumSquares = best;
  d.withoutResiduals = p.b;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t q = 0; q < planes; ++q) d.withoutResiduals[j] += p.a[j][q] * d.without[q];
  return d;
}

PlaneDependence PlaneDependenceOf(const Project& m, const BalanceSolution& s,
                                  const SolverOptions& o) {
  // The plane count is clamped to [1, kMaxPlanes], and maxWeight is padded with 0 (no limit) or
  // truncated to that count.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  std::vector<double> w;
  MinMaxProblem p = SolutionProblem(m, s, o, w);
  p.maxWeight = o.maxWeight;
  p.maxWeight.resize(static_cast<std::size_t>(planes), 0.0);
  return AnalysePlanes(p, w, CorrectionsOf(m, s));
}

std::string PlaneDependenceSection(const Project& m, const BalanceSolution& s, const SolverOptions&,
                                   const PlaneDependence& d) {
  // The section is empty unless a nearly alike pair was found.
  if (!d.nearlyAlike) return "";
  std::string out = Line("") + Line("");
  out += Line("PLANE Dependence:  Balance Planes " + std::to_string(d.planeA) + " and " +
              std::to_string(d.planeB) + " act nearly alike");
  out += Line("Condition:\t" + FormatMagnitude(d.condition));
  for (std::size_t q = 0; q < d.independent.size(); ++q)
    out += Line("Balance Plane " + FormatStr(static_cast<double>(q + 1)) + "\tindependent " +
                FormatPattern(d.independent[q] * 100, "0") + " %");
  out += Line("");
  out += Line("WITHOUT Balance Plane " + FormatStr(d.weaker) + ":   (Weight @ Angle)");
  for (std::size_t q = 0; q < d.without.size(); ++q) {
    // The weaker plane is skipped because its correction is 0.
    if (static_cast<int>(q) + 1 == d.weaker) continue;
    out += Line("Balance Plane " + FormatStr(static_cast<double>(q + 1)) + "\tADD:\t" +
                VectorText(PolarOf(d.without[q])));
  }
  out += Line("Sum of squares:\t" + FormatMagnitude(d.withoutSumSquares) + "\t(with it " +
              FormatMagnitude(d.sumSquares) + ")");
  // Expected results of every response channel, as the report lists them.
  const std::vector<int> channels = ResponseChannelList(m);
  const std::vector<Complex> reference = SolutionReference(m, s);
  out += Line("EXPECTED Results:   (1xA @ 1xP)");
  for (std::size_t j = 0; j < channels.size() && j < reference.size(); ++j) {
    Complex r = reference[j];
    for (std::size_t q = 0; q < d.without.size(); ++q) {
      // Each channel's expected response is its reference plus the influence times the reduced
      // correction; InfluenceCoeffs is indexed from 1 for both channel and plane.
      const RectVec a = s.InfluenceCoeffs[static_cast<int>(j) + 1][static_cast<int>(q) + 1];
      r += Complex(a.x, a.y) * d.without[q];
    }
    out += Line(Trim(m.ProjectSetup.Channels.ChannelName[channels[j]].str()) + "\t" +
                VectorText(PolarOf(r)));
  }
  return out;
}

}  // namespace orvella
