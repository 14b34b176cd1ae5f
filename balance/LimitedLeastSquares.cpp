/*
 * Finds the complex corrections that minimise the weighted sum of squared residuals while holding
 * each plane to its magnitude limit. NormalOf folds the weighted rows into a Hermitian matrix and
 * vector scaled by f(0), so every later stage works in units where f(0) = 1. Barrier holds a
 * reference to that Normal, which must outlive it, and adds the limits; it supplies the value,
 * derivatives, multipliers and dual bound. LeastSquaresUnderLimits solves directly when no plane
 * is limited; otherwise it runs damped Newton centrings from c = 0 with t raised tenfold, keeping
 * the best dual bound, then snaps near-limit planes onto their limits and rescales the bound by
 * f0.
 */
#include "balance/LimitedLeastSquares.h"
#include "balance/DenseSolve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double WeightOf(const std::vector<double>& w, std::size_t j) {
  // Missing entries weigh 1 and negative weights count as 0, so w = {2, -1} gives weights 2, 0, 1,
  // 1, ... for positions 0, 1, 2, 3.
  return j < w.size() ? std::max(0.0, w[j]) : 1.0;
}

double LimitOf(const MinMaxProblem& p, std::size_t plane) {
  // A limit of 0 or less, or a missing entry, becomes +inf, and every caller tests for it with
  // isfinite to mean no limit.
  return plane < p.maxWeight.size() && p.maxWeight[plane] > 0 ? p.maxWeight[plane] : kInf;
}

// The problem in normal form, divided by f(0) so that f starts at 1:
// f(c) = c^H G c + 2 Re(c^H h) + 1.
struct Normal {
  int planes = 0;
  std::vector<Complex> g;  // planes x planes, Hermitian
  std::vector<Complex> h;
  double f0 = 0;

  Complex G(int r, int c) const { return g[static_cast<std::size_t>(r * planes + c)]; }

  double F(const std::vector<Complex>& c) const {
    double f = 1;
    for (int r = 0; r < planes; ++r) {
      Complex gc = 0;
      // This is row r of G c. Summing conj(c_r)(G c)_r over r gives c^H G c, which is real because
      // G is Hermitian, so .real() only drops rounding.
      for (int k = 0; k < planes; ++k) gc += G(r, k) * c[static_cast<std::size_t>(k)];
      f += (std::conj(c[static_cast<std::size_t>(r)]) * gc).real() +
           2 * (std::conj(c[static_cast<std::size_t>(r)]) * h[static_cast<std::size_t>(r)]).real();
    }
    return f;
  }

  // Minimises c^H (G + diag(lambda)) c + 2 Re(c^H h), a small ridge keeping
  // a singular system solvable; false when even that fails.
  bool Minimise(const std::vector<double>& lambda, std::vector<Complex>& c) const {
    std::vector<Complex> m = g;
    double diag = 0;
    // The ridge is scaled by the largest diagonal magnitude so that it stays relative; with a
    // diagonal of 4 it adds 4e-13.
    for (int r = 0; r < planes; ++r) diag = std::max(diag, std::abs(G(r, r)));
    for (int r = 0; r < planes; ++r)
      m[static_cast<std::size_t>(r * planes + r)] +=
          lambda[static_cast<std::size_t>(r)] + 1e-13 * diag;
    c.resize(static_cast<std::size_t>(planes));
    // c enters SolveDense as the right-hand side -h of (G + diag(lambda)) c = -h, and the callers
    // then read c as the minimiser.
    for (int r = 0; r < planes; ++r)
      c[static_cast<std::size_t>(r)] = -h[static_cast<std::size_t>(r)];
    return SolveDense(m, c, planes);
  }
};

Normal NormalOf(const MinMaxProblem& p, const std::vector<double>& w) {
  Normal n;
  // The plane count comes from the first row of a, or from maxWeight when there are no rows.
  n.planes =
      p.a.empty() ? static_cast<int>(p.maxWeight.size()) : static_cast<int>(p.a.front().size());
  const auto planes = static_cast<std::size_t>(n.planes);
  n.g.assign(planes * planes, Complex{});
  n.h.assign(planes, Complex{});
  for (std::size_t j = 0; j < p.b.size(); ++j) n.f0 += WeightOf(w, j) * std::norm(p.b[j]);
  // When f0, which is f(0) = sum w_j |b_j|^2, is zero or not finite, g and h stay zero and callers
  // treat the case as nothing to correct.
  if (!(n.f0 > 0) || !std::isfinite(n.f0)) return n;
  for (std::size_t j = 0; j < p.b.size(); ++j) {
    // With b = {3, 4} and unit weights, f0 = 25 and each wj = 0.04, so the constant term of f
    // becomes 1.
    const double wj = WeightOf(w, j) / n.f0;
    if (wj == 0) continue;
    for (std::size_t r = 0; r < planes; ++r) {
      // These sums expand sum wj |a_j c + b_j|^2 into c^H G c + 2 Re(c^H h) plus the constant,
      // which the scaling has made 1.
      n.h[r] += wj * std::conj(p.a[j][r]) * p.b[j];
      for (std::size_t c = 0; c < planes; ++c)
        n.g[r * planes + c] += wj * std::conj(p.a[j][r]) * p.a[j][c];
    }
  }
  return n;
}

// The barrier function t f(c) - sum log(W_p^2 - |c_p|^2) on x = (Re c_1,
// Im c_1, ..., Re c_P, Im c_P).
class Barrier {
 public:
  Barrier(const Normal& n, const MinMaxProblem& p) : n_(n) {
    for (int q = 0; q < n.planes; ++q) limit_.push_back(LimitOf(p, static_cast<std::size_t>(q)));
  }

  // Pairs consecutive entries of x; x = (1, 2, 3, 4) gives c = (1+2i, 3+4i).
  static std::vector<Complex> C(const std::vector<double>& x) {
    std::vector<Complex> c(x.size() / 2);
    for (std::size_t q = 0; q < c.size(); ++q) c[q] = {x[2 * q], x[2 * q + 1]};
    return c;
  }

  double Value(const std::vector<double>& x, double t) const {
    const auto c = C(x);
    double v = t * n_.F(c);
    for (std::size_t q = 0; q < c.size(); ++q) {
      if (!std::isfinite(limit_[q])) continue;
      const double h = limit_[q] * limit_[q] - std::norm(c[q]);
      // Returning +inf outside a limit (|c_q| >= W_q) makes the line search reject that trial
      // step.
      if (!(h > 0)) return kInf;
      v -= std::log(h);
    }
    return v;
  }

  void Derivatives(const std::vector<double>& x, double t, std::vector<double>& grad,
                   std::vector<double>& hess) const {
    const std::size_t n = x.size(), planes = n / 2;
    const auto c = C(x);
    grad.assign(n, 0.0);
    hess.assign(n * n, 0.0);
    for (std::size_t r = 0; r < planes; ++r) {
      Complex gr = n_.h[r];
      for (std::size_t k = 0; k < planes; ++k)
        gr += n_.G(static_cast<int>(r), static_cast<int>(k)) * c[k];
      // The gradient of the quadratic part with respect to (Re c_r, Im c_r) is 2t (G c + h)_r,
      // split into its real and imaginary parts.
      grad[2 * r] = 2 * t * gr.real();
      grad[2 * r + 1] = 2 * t * gr.imag();
      for (std::size_t k = 0; k < planes; ++k) {
        const Complex gk = n_.G(static_cast<int>(r), static_cast<int>(k));
        // Each complex G_rk becomes the real 2x2 block 2t [[Re, -Im], [Im, Re]].
        hess[(2 * r) * n + 2 * k] = 2 * t * gk.real();
        hess[(2 * r) * n + 2 * k + 1] = -2 * t * gk.imag();
        hess[(2 * r + 1) * n + 2 * k] = 2 * t * gk.imag();
        hess[(2 * r + 1) * n + 2 * k + 1] = 2 * t * gk.real();
      }
      if (!std::isfinite(limit_[r])) continue;
      const double h = limit_[r] * limit_[r] - std::norm(c[r]);
      const double du = 2 * c[r].real(), dv = 2 * c[r].imag();
      // -log(W^2 - u^2 - v^2) has gradient (2u, 2v)/h and Hessian 2I/h + (2u, 2v)(2u, 2v)^T/h^2,
      // which these lines add.
      grad[2 * r] += du / h;
      grad[2 * r + 1] += dv / h;
      hess[(2 * r) * n + 2 * r] += 2 / h + du * du / (h * h);
      hess[(2 * r + 1) * n + 2 * r + 1] += 2 / h + dv * dv / (h * h);
      hess[(2 * r) * n + 2 * r + 1] += du * dv / (h * h);
      hess[(2 * r + 1) * n + 2 * r] += du * dv / (h * h);
    }
  }

  // The multipliers of the centre at t: lambda_p = 1 / (t (W_p^2 - |c_p|^2)).
  std::vector<double> Multipliers(const std::vector<double>& x, double t) const {
    const auto c = C(x);
    std::vector<double> lambda(c.size(), 0.0);
    for (std::size_t q = 0; q < c.size(); ++q)
      if (std::isfinite(limit_[q])) lambda[q] = 1 / (t * (limit_[q] * limit_[q] - std::norm(c[q])));
    return lambda;
  }

  // The dual function at lambda (>= 0): min over c of f(c) + sum lambda_p
  // (|c_p|^2 - W_p^2), a lower bound on the optimum.
  double Dual(const std::vector<double>& lambda) const {
    std::vector<Complex> c;
    // An unsolvable system yields -inf, which the caller's max ignores.
    if (!n_.Minimise(lambda, c)) return -kInf;
    double d = n_.F(c);
    for (std::size_t q = 0; q < c.size(); ++q)
      if (std::isfinite(limit_[q])) d += lambda[q] * (std::norm(c[q]) - limit_[q] * limit_[q]);
    return d;
  }

  int Limited() const {
    int count = 0;
    // This count is the barrier parameter, so after each centring the gap is at most Limited()/t.
    for (double w : limit_) count += std::isfinite(w) ? 1 : 0;
    return count;
  }

 private:
  const Normal& n_;
  std::vector<double> limit_;
};

}  // namespace

double WeightedSumOfSquares(const MinMaxProblem& p, const std::vector<Complex>& c,
                            const std::vector<double>& sensorWeights) {
  double f = 0;
  for (std::size_t j = 0; j < p.b.size(); ++j) {
    Complex r = p.b[j];
    for (std::size_t q = 0; q < c.size() && q < p.a[j].size(); ++q) r += p.a[j][q] * c[q];
    f += WeightOf(sensorWeights, j) * std::norm(r);
  }
  return f;
}

LimitedLeastSquaresResult LeastSquaresUnderLimits(const MinMaxProblem& p,
                                                  const std::vector<double>& sensorWeights) {
  LimitedLeastSquaresResult result;
  const Normal normal = NormalOf(p, sensorWeights);
  const auto planes = static_cast<std::size_t>(normal.planes);
  result.c.assign(planes, Complex{});
  result.binding.assign(planes, false);
  if (!(normal.f0 > 0) || !std::isfinite(normal.f0)) {  // nothing to correct
    // Only an exactly zero f0 counts as converged; a non-finite f0 returns zero corrections,
    // unconverged.
    result.converged = normal.f0 == 0;
    return result;
  }
  const Barrier barrier(normal, p);
  std::vector<double> x(2 * planes, 0.0);
  double bound = -kInf;

  if (barrier.Limited() == 0) {
    std::vector<Complex> c;
    // With no limits, the ridged unconstrained minimum is the optimum itself, so the bound equals
    // f there.
    result.converged = normal.Minimise(std::vector<double>(planes, 0.0), c);
    if (result.converged) {
      for (std::size_t q = 0; q < planes; ++q) x[2 * q] = c[q].real(), x[2 * q + 1] = c[q].imag();
      bound = normal.F(c);
    }
  } else {
    // c = 0 lies strictly inside every limit. The gap to the optimum after a
    // centring at t is at most (limited planes) / t, in units of f(0).
    const double tolerance = 1e-13;
    const std::size_t n = x.size();
    std::vector<double> grad, hess, dx(n), trial(n);
    // t runs 1, 10, ..., 1e19, which allows at most 20 centrings.
    for (double t = 1; t < 1e20; t *= 10) {
      for (int step = 0; step < 100; ++step) {
        barrier.Derivatives(x, t, grad, hess);
        double diag = 0;
        for (std::size_t i = 0; i < n; ++i) diag = std::max(diag, hess[i * n + i]);
        // The relative ridge keeps the Newton system solvable when the Hessian is nearly singular.
        for (std::size_t i = 0; i < n; ++i) hess[i * n + i] += 1e-14 * diag;
        for (std::size_t i = 0; i < n; ++i) dx[i] = -grad[i];
        if (!SolveDense(hess, dx, static_cast<int>(n))) break;
        double slope = 0;
        for (std::size_t i = 0; i < n; ++i) slope += grad[i] * dx[i];
        // -slope/2 is half the squared Newton decrement; the centring ends once it is negligible.
        if (-slope / 2 <= 1e-14) break;
        const double f0 = barrier.Value(x, t);
        double alpha = 1;
        bool moved = false;
        // Backtracking halves alpha up to 60 times and accepts the first step that stays inside
        // the limits and achieves at least a quarter of the predicted linear decrease.
        for (int k = 0; k < 60; ++k, alpha *= 0.5) {
          for (std::size_t i = 0; i < n; ++i) trial[i] = x[i] + alpha * dx[i];
          const double v = barrier.Value(trial, t);
          if (v < kInf && v <= f0 + 0.25 * alpha * slope) {
            moved = true;
            break;
          }
        }
        if (!moved) break;
        x = trial;
      }
      // Every centring gives a valid bound; rounding spoils late centrings
      // first, so the best one seen is kept.
      bound = std::max(bound, barrier.Dual(barrier.Multipliers(x, t)));
      const double f = normal.F(Barrier::C(x));
      // Both tests are in units of f(0). With 2 limited planes, 2/1e13 is not below 1e-13 but
      // 2/1e14 is, so t = 1e14 ends the loop unless f - bound already has.
      if (barrier.Limited() / t < tolerance || f - bound <= 1e-14) {
        result.converged = true;
        break;
      }
    }
  }

  result.c = Barrier::C(x);
  for (std::size_t q = 0; q < planes; ++q) {
    const double w = LimitOf(p, q);
    // The 1e-6 relative tolerance means a limit of 10 counts as binding from |c| >= 9.99999.
    result.binding[q] = std::isfinite(w) && std::abs(result.c[q]) >= w * (1 - 1e-6);
    // A binding correction is put on its limit exactly.
    if (result.binding[q]) result.c[q] *= w / std::abs(result.c[q]);
  }
  // The sum is recomputed in original units from the snapped corrections.
  result.sumSquares = WeightedSumOfSquares(p, result.c, sensorWeights);
  // Multiplying by f0 restores original units; the bound is clamped at 0 since f cannot be
  // negative, and capped by sumSquares so it never exceeds the reported value.
  result.lowerBound = std::min(result.sumSquares, std::max(0.0, bound * normal.f0));
  return result;
}

}  // namespace orvella
