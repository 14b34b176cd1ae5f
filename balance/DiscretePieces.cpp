/*
 * Finds the correction, built from the user's piece masses, with the smallest predicted weighted
 * sum of squared residuals. Stacks lists the distinct stack totals, and CandidatesOf turns them
 * into each plane's candidate complex loads. Search builds the quadratic G, h, f0 from the problem
 * and runs a depth-first branch and bound over planes. FitPieces runs these in turn and maps the
 * best choice back to stacks. PiecesOf and PiecesReportSection apply it to a project's solution
 * and format the result.
 */
#include "balance/DiscretePieces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "balance/LimitedLeastSquares.h"
#include "model/Units.h"

namespace orvella {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Degrees-to-radians factor for std::polar.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A candidate load of one plane and the stacks that make it; each plane's list starts with the
// zero load with no stacks.
struct Candidate {
  Complex c;
  std::vector<FittedStack> fits;
};

// Solves the n x n complex system a x = rhs (row-major), partial pivoting.
bool Solve(std::vector<Complex> a, std::vector<Complex>& x, std::size_t n) {
  // Row swaps also swap x, which holds the right-hand side on entry and the solution on return. A
  // column whose remaining entries are all zero returns false, and the Search node that asked is
  // dropped.
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < n; ++r)
      if (std::abs(a[r * n + k]) > std::abs(a[pivot * n + k])) pivot = r;
    if (std::abs(a[pivot * n + k]) == 0) return false;
    for (std::size_t c = 0; c < n; ++c) std::swap(a[k * n + c], a[pivot * n + c]);
    std::swap(x[k], x[pivot]);
    for (std::size_t r = k + 1; r < n; ++r) {
      const Complex f = a[r * n + k] / a[k * n + k];
      for (std::size_t c = k; c < n; ++c) a[r * n + c] -= f * a[k * n + c];
      x[r] -= f * x[k];
    }
  }
  for (std::size_t k = n; k-- > 0;) {
    Complex sum = x[k];
    for (std::size_t c = k + 1; c < n; ++c) sum -= a[k * n + c] * x[c];
    x[k] = sum / a[k * n + k];
  }
  return true;
}

// st[0] is the empty stack, so every loop starts at index 1; the leading zero candidate stands for
// it. A free-angle plane with three non-empty stacks gets 1 + 360 * 3 = 1081 candidates.
std::vector<Candidate> CandidatesOf(const PiecePlane& plane,
                                    const std::vector<std::pair<double, std::vector<double>>>& st) {
  std::vector<Candidate> out{{Complex(0), {}}};
  auto stack = [](int hole, double degrees, const std::vector<double>& pieces) {
    return FittedStack{hole, degrees, pieces};
  };
  if (plane.holes <= 0) {
    for (int deg = 0; deg < 360; ++deg)
      for (std::size_t s = 1; s < st.size(); ++s)
        out.push_back({std::polar(st[s].first, deg * kDegree), {stack(0, deg, st[s].second)}});
    return out;
  }
  const int n = plane.holes;
  // Example: four holes at offset 30 sit at 30, 120, 210 and 300 degrees.
  auto angle = [&](int i) { return std::fmod(plane.offsetDegrees + 360.0 * i / n, 360.0); };
  for (int i = 0; i < n; ++i) {
    const Complex u = std::polar(1.0, angle(i) * kDegree);
    for (std::size_t s = 1; s < st.size(); ++s)
      out.push_back({st[s].first * u, {stack(i + 1, angle(i), st[s].second)}});
    // Each hole pairs with the next one, wrapping round: three holes give the pairs (1,2), (2,3),
    // (3,1). Two holes give only (1,2), and a single hole gives no pair. Every pair tries every
    // combination of the two holes' non-empty stacks.
    if (n < 2 || (n == 2 && i == 1)) continue;  // two holes form one pair
    const int k = (i + 1) % n;
    const Complex v = std::polar(1.0, angle(k) * kDegree);
    for (std::size_t s = 1; s < st.size(); ++s)
      for (std::size_t t = 1; t < st.size(); ++t)
        out.push_back(
            {st[s].first * u + st[t].first * v,
             {stack(i + 1, angle(i), st[s].second), stack(k + 1, angle(k), st[t].second)}});
  }
  return out;
}

// The branch and bound over planes on f(c) = c^H G c + 2 Re(c^H h) + f0.
class Search {
 public:
  // G = sum w a^H a, h = sum w conj(a) b and f0 = sum w |b|^2, over the rows of p. Negative
  // weights count as 0, and rows past the end of w weigh 1.
  Search(const MinMaxProblem& p, const std::vector<double>& w,
         std::vector<std::vector<Candidate>> candidates)
      : cand_(std::move(candidates)), planes_(cand_.size()) {
    g_.assign(planes_ * planes_, Complex{});
    h_.assign(planes_, Complex{});
    for (std::size_t j = 0; j < p.b.size(); ++j) {
      const double wj = j < w.size() ? std::max(0.0, w[j]) : 1.0;
      f0_ += wj * std::norm(p.b[j]);
      for (std::size_t r = 0; r < planes_; ++r) {
        h_[r] += wj * std::conj(p.a[j][r]) * p.b[j];
        for (std::size_t c = 0; c < planes_; ++c)
          g_[r * planes_ + c] += wj * std::conj(p.a[j][r]) * p.a[j][c];
      }
    }
    double diag = 0;
    for (std::size_t r = 0; r < planes_; ++r) diag = std::max(diag, g_[r * planes_ + r].real());
    // The ridge (1e-12 of G's largest diagonal entry) is added to each subsystem's diagonal in
    // Descend before solving; when that diagonal is 0, so is the ridge.
    ridge_ = 1e-12 * diag;
    c_.assign(planes_, Complex{});
    choice_.assign(planes_, 0);
  }

  void Run() { Descend(0); }
  const std::vector<std::size_t>& Best() const { return bestChoice_; }
  long Nodes() const { return nodes_; }

 private:
  // Evaluates the quadratic as f0 plus the real part of conj(c_r) (2 h_r + (G c)_r), summed over
  // planes.
  double F(const std::vector<Complex>& c) const {
    double f = f0_;
    for (std::size_t r = 0; r < planes_; ++r) {
      Complex gc = h_[r] * 2.0;
      for (std::size_t k = 0; k < planes_; ++k) gc += g_[r * planes_ + k] * c[k];
      f += (std::conj(c[r]) * gc).real();
    }
    return f;
  }

  void Descend(std::size_t k) {
    ++nodes_;
    // All planes are fixed. Only a strictly smaller value replaces the best, so among equal values
    // the first one reached is kept.
    if (k == planes_) {
      const double f = F(c_);
      if (f < best_) best_ = f, bestChoice_ = choice_;
      return;
    }
    // The continuous optimum of planes k.. given the planes fixed before k,
    // and the curvature of the bound along plane k: s = 1 / (G_RR^-1)_00.
    const std::size_t r = planes_ - k;
    // grr is G's trailing block for planes k.., plus the ridge. y solves grr y = -(h_R + G_RK
    // c_K), the unconstrained optimum of the remaining planes given those fixed before k. e solves
    // grr e = (1, 0, ...), so e[0] is (G_RR^-1)_00.
    std::vector<Complex> grr(r * r), y(r), e(r);
    for (std::size_t i = 0; i < r; ++i) {
      for (std::size_t l = 0; l < r; ++l) grr[i * r + l] = g_[(k + i) * planes_ + k + l];
      grr[i * r + i] += ridge_;
      y[i] = -h_[k + i];
      for (std::size_t l = 0; l < k; ++l) y[i] -= g_[(k + i) * planes_ + l] * c_[l];
    }
    e[0] = 1;
    // If either solve fails, the whole subtree below this node is left unexplored.
    if (!Solve(grr, y, r) || !Solve(grr, e, r)) return;
    std::vector<Complex> full = c_;
    for (std::size_t i = 0; i < r; ++i) full[k + i] = y[i];
    const double base = F(full);
    // Fixing plane k at c while the later planes stay free to move raises the minimum by s |c -
    // mu|^2. So base + d is the exact minimum over continuous later planes, and a lower bound for
    // any pieces there.
    const double s = 1 / e[0].real();
    const Complex mu = y[0];

    std::vector<std::pair<double, std::size_t>> order;
    const auto& list = cand_[k];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const double d = s * std::norm(list[i].c - mu);
      // Candidates whose bound cannot beat the best are dropped. The rest are tried in order of
      // bound, and the loop stops early because best_ can fall during earlier descents.
      if (base + d < best_) order.emplace_back(d, i);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [d, i] : order) {
      if (base + d >= best_) break;
      c_[k] = list[i].c;
      choice_[k] = i;
      Descend(k + 1);
    }
    // Returns plane k to zero, so c_ holds zeros past the planes fixed on the current path.
    c_[k] = 0;
  }

  std::vector<std::vector<Candidate>> cand_;
  std::size_t planes_;
  std::vector<Complex> g_, h_, c_;
  double f0_ = 0, ridge_ = 0, best_ = kInf;
  std::vector<std::size_t> choice_, bestChoice_;
  long nodes_ = 0;

 public:
  // FitPieces uses these lists to turn the chosen indices back into loads and stacks.
  const std::vector<std::vector<Candidate>>& Candidates() const { return cand_; }
};

}  // namespace

// Masses are filtered to positive finite values, sorted largest first and deduplicated. Stacks
// grow as non-increasing sequences, so each multiset is made once.
std::vector<std::pair<double, std::vector<double>>> Stacks(const std::vector<double>& masses,
                                                           int perHole) {
  std::vector<double> m;
  for (double v : masses)
    if (v > 0 && std::isfinite(v)) m.push_back(v);
  std::sort(m.rbegin(), m.rend());
  m.erase(std::unique(m.begin(), m.end()), m.end());
  // Breadth first by piece count, so that a total reached with fewer pieces
  // keeps that stack.
  std::map<long long, std::pair<double, std::vector<double>>> byTotal;
  std::vector<std::vector<double>> layer{{}};
  std::vector<std::pair<double, std::vector<double>>> out{{0.0, {}}};
  for (int count = 1; count <= perHole; ++count) {
    std::vector<std::vector<double>> next;
    for (const auto& stack : layer) {
      for (double v : m) {
        if (!stack.empty() && v > stack.back()) continue;  // non-increasing: each multiset once
        std::vector<double> grown = stack;
        grown.push_back(v);
        next.push_back(grown);
        double total = 0;
        for (double x : grown) total += x;
        // Totals are merged after rounding to 1e-6, and the first stack reaching a total is kept.
        // Example: masses {10, 5} with two per hole give 0, 10, 5, then 20 and 15. Here [5, 5] is
        // dropped because 10 already exists.
        const auto key = std::llround(total * 1e6);
        if (byTotal.count(key) == 0) {
          byTotal[key] = {total, grown};
          out.emplace_back(total, grown);
        }
      }
    }
    layer = std::move(next);
  }
  return out;
}

// idealSumSquares is set before any early return, so a not-found result still carries it. Planes
// beyond o.planes get a default PiecePlane, which is a free angle.
PieceSolution FitPieces(const MinMaxProblem& p, const std::vector<double>& w,
                        const std::vector<Complex>& ideal, const PieceOptions& o) {
  PieceSolution out;
  const std::size_t planes = ideal.size();
  out.idealSumSquares = WeightedSumOfSquares(p, ideal, w);
  const auto stacks = Stacks(o.masses, std::max(1, o.perHole));
  // Only the empty stack (no positive finite masses) or no planes returns not found.
  if (stacks.size() < 2 || planes == 0) return out;
  std::vector<std::vector<Candidate>> candidates;
  for (std::size_t q = 0; q < planes; ++q)
    candidates.push_back(CandidatesOf(q < o.planes.size() ? o.planes[q] : PiecePlane{}, stacks));
  Search search(p, w, std::move(candidates));
  search.Run();
  out.nodes = search.Nodes();
  // Best is empty when no leaf was reached, for instance when every branch was cut by a failed
  // solve; nodes is still reported.
  if (search.Best().size() != planes) return out;
  out.found = true;
  for (std::size_t q = 0; q < planes; ++q) {
    const Candidate& pick = search.Candidates()[q][search.Best()[q]];
    out.c.push_back(pick.c);
    out.fits.push_back(pick.fits);
  }
  out.sumSquares = WeightedSumOfSquares(p, out.c, w);
  return out;
}

PieceSolution PiecesOf(const Project& m, const BalanceSolution& s, const SolverOptions& o,
                       const PieceOptions& pieces) {
  std::vector<double> w;
  // SolutionProblem fills w, so the search uses the solution's own sensor weights.
  const MinMaxProblem p = SolutionProblem(m, s, o, w);
  return FitPieces(p, w, CorrectionsOf(m, s), pieces);
}

std::string PiecesReportSection(const Project& m, const BalanceSolution& s,
                                const PieceOptions& pieces, const PieceSolution& fit) {
  auto line = [](const std::string& text) { return text + "\r\n"; };
  auto polar = [](Complex c) {
    return RectToPolar(static_cast<float>(c.real()), static_cast<float>(c.imag()));
  };
  std::string masses;
  for (double v : pieces.masses) masses += (masses.empty() ? "" : ", ") + FormatMagnitude(v);
  // Lines end in CR LF like the main report, and the section opens with two empty lines to
  // separate it from what precedes it.
  std::string out = line("") + line("");
  out += line("PIECES To Fit:   (" + masses + "; at most " + std::to_string(pieces.perHole) +
              " in a hole)");
  if (!fit.found) return out + line("No pieces given");
  for (std::size_t q = 0; q < fit.fits.size(); ++q) {
    const std::string plane = "Balance Plane " + FormatStr(static_cast<double>(q + 1)) + "\t";
    // A plane whose pick is the zero candidate has no stacks and prints "nothing".
    if (fit.fits[q].empty()) out += line(plane + "nothing");
    for (const FittedStack& f : fit.fits[q]) {
      std::string list;
      for (double v : f.pieces) list += (list.empty() ? "" : " + ") + FormatMagnitude(v);
      const std::string where = f.hole > 0 ? "hole " + std::to_string(f.hole) + " at " +
                                                 AngleText(static_cast<float>(f.degrees))
                                           : "at " + AngleText(static_cast<float>(f.degrees));
      out += line(plane + where + "\t" + list);
    }
  }
  out += line("");
  out += line("EXPECTED Results:   (pieces, 1xA @ 1xP)\t(ideal)");
  const std::vector<int> channels = ResponseChannelList(m);
  const std::vector<Complex> reference = SolutionReference(m, s);
  const std::vector<Complex> ideal = CorrectionsOf(m, s);
  // Each channel's expected result is its reference plus the sum over planes of the influence
  // coefficient times the load. It is computed once for the pieces and once for the ideal
  // corrections, shown side by side. InfluenceCoeffs is indexed from 1, [position][plane].
  for (std::size_t j = 0; j < channels.size() && j < reference.size(); ++j) {
    Complex withPieces = reference[j], withIdeal = reference[j];
    for (std::size_t q = 0; q < fit.c.size() && q < ideal.size(); ++q) {
      const RectVec a = s.InfluenceCoeffs[static_cast<int>(j) + 1][static_cast<int>(q) + 1];
      withPieces += Complex(a.x, a.y) * fit.c[q];
      withIdeal += Complex(a.x, a.y) * ideal[q];
    }
    out += line(Trim(m.ProjectSetup.Channels.ChannelName[channels[j]].str()) + "\t" +
                VectorText(polar(withPieces)) + "\t" + VectorText(polar(withIdeal)));
  }
  out += line("Sum of squares:\t" + FormatMagnitude(fit.sumSquares) + "\t" +
              FormatMagnitude(fit.idealSumSquares));
  return out;
}

}  // namespace orvella
