#include "balance/MinMaxSolver.h"
#include "balance/DenseSolve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella {

namespace {

double LimitOf(const MinMaxProblem& p, std::size_t plane) {
  return plane < p.maxWeight.size() && p.maxWeight[plane] > 0
             ? p.maxWeight[plane]
             : std::numeric_limits<double>::infinity();
}

std::vector<Complex> Residuals(const MinMaxProblem& p, const std::vector<Complex>& c) {
  std::vector<Complex> r = p.b;
  for (std::size_t j = 0; j < r.size(); ++j)
    for (std::size_t q = 0; q < c.size(); ++q) r[j] += p.a[j][q] * c[q];
  return r;
}

// The barrier problem on x = (Re c_1, Im c_1, ..., Re c_P, Im c_P, t), with
// the responses divided by `scale` so that t starts near 1.
class Barrier {
 public:
  Barrier(const MinMaxProblem& p, double scale) : p_(p), scale_(scale) {
    planes_ =
        p.a.empty() ? static_cast<int>(p.maxWeight.size()) : static_cast<int>(p.a.front().size());
    n_ = 2 * planes_ + 1;
    for (int q = 0; q < planes_; ++q)
      if (std::isfinite(LimitOf(p, static_cast<std::size_t>(q)))) ++limited_;
  }
  int size() const { return n_; }
  double Theta() const { return 2.0 * static_cast<double>(p_.b.size()) + limited_; }

  std::vector<Complex> Corrections(const std::vector<double>& x) const {
    std::vector<Complex> c(static_cast<std::size_t>(planes_));
    for (int q = 0; q < planes_; ++q)
      c[static_cast<std::size_t>(q)] = {x[static_cast<std::size_t>(2 * q)],
                                        x[static_cast<std::size_t>(2 * q + 1)]};
    return c;
  }
  // Scaled residuals.
  std::vector<Complex> R(const std::vector<double>& x) const {
    std::vector<Complex> r = Residuals(p_, Corrections(x));
    for (auto& v : r) v /= scale_;
    return r;
  }
  double T(const std::vector<double>& x) const { return x.back(); }

  // F(x) = s t + barrier terms; +inf outside the domain.
  double Value(const std::vector<double>& x, double s) const {
    const double t = T(x);
    if (!(t > 0)) return kInf;
    double f = s * t;
    for (const Complex& r : R(x)) {
      const double g = t * t - std::norm(r);
      if (!(g > 0)) return kInf;
      f -= std::log(g);
    }
    const auto c = Corrections(x);
    for (int q = 0; q < planes_; ++q) {
      const double w = LimitOf(p_, static_cast<std::size_t>(q));
      if (!std::isfinite(w)) continue;
      const double h = w * w - std::norm(c[static_cast<std::size_t>(q)]);
      if (!(h > 0)) return kInf;
      f -= std::log(h);
    }
    return f;
  }

  // Gradient and Hessian (row-major n x n) of F at x.
  void Derivatives(const std::vector<double>& x, double s, std::vector<double>& grad,
                   std::vector<double>& hess) const {
    const auto n = static_cast<std::size_t>(n_);
    grad.assign(n, 0.0);
    hess.assign(n * n, 0.0);
    grad[n - 1] = s;
    const double t = T(x);
    const auto r = R(x);
    std::vector<double> dg(n);
    for (std::size_t j = 0; j < r.size(); ++j) {
      const double g = t * t - std::norm(r[j]);
      // dg/dx for this cone, and the curvature of g (-2 M^T M, +2 in t).
      std::vector<double> mRe(n - 1), mIm(n - 1);
      for (int q = 0; q < planes_; ++q) {
        const Complex a = p_.a[j][static_cast<std::size_t>(q)] / scale_;
        const auto u = static_cast<std::size_t>(2 * q), v = u + 1;
        mRe[u] = a.real(), mRe[v] = -a.imag();
        mIm[u] = a.imag(), mIm[v] = a.real();
      }
      for (std::size_t i = 0; i + 1 < n; ++i)
        dg[i] = -2.0 * (mRe[i] * r[j].real() + mIm[i] * r[j].imag());
      dg[n - 1] = 2.0 * t;
      for (std::size_t i = 0; i < n; ++i) grad[i] -= dg[i] / g;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
          double d2 = 0;
          if (i + 1 < n && k + 1 < n) d2 = -2.0 * (mRe[i] * mRe[k] + mIm[i] * mIm[k]);
          if (i + 1 == n && k + 1 == n) d2 = 2.0;
          hess[i * n + k] += -d2 / g + dg[i] * dg[k] / (g * g);
        }
      }
    }
    const auto c = Corrections(x);
    for (int q = 0; q < planes_; ++q) {
      const double w = LimitOf(p_, static_cast<std::size_t>(q));
      if (!std::isfinite(w)) continue;
      const Complex cq = c[static_cast<std::size_t>(q)];
      const double h = w * w - std::norm(cq);
      const auto u = static_cast<std::size_t>(2 * q), v = u + 1;
      const double du = -2.0 * cq.real(), dv = -2.0 * cq.imag();
      grad[u] -= du / h;
      grad[v] -= dv / h;
      hess[u * n + u] += 2.0 / h + du * du / (h * h);
      hess[v * n + v] += 2.0 / h + dv * dv / (h * h);
      hess[u * n + v] += du * dv / (h * h);
      hess[v * n + u] += du * dv / (h * h);
    }
  }

  // Lower bound on the (unscaled) optimum from the multipliers at x:
  // y_j = 2 conj(r_j) / (s g_j), made to cancel every unlimited plane
  // exactly and normalised to sum |y_j| <= 1. For such y and any feasible c,
  // max_j |r_j| >= Re sum y_j r_j = Re y.b + Re sum_p c_p (A^T y)_p
  //              >= Re y.b - sum_(limited p) W_p |(A^T y)_p|.
  double LowerBound(const std::vector<double>& x, double s) const {
    const double t = T(x);
    const auto r = R(x);
    const std::size_t m = r.size();
    std::vector<Complex> y(m);
    for (std::size_t j = 0; j < m; ++j)
      y[j] = 2.0 * std::conj(r[j]) / (s * (t * t - std::norm(r[j])));
    // Unlimited planes: y <- y - conj(A_U) G^-1 d_U with G = A_U^T conj(A_U).
    std::vector<std::size_t> free;
    for (int q = 0; q < planes_; ++q)
      if (!std::isfinite(LimitOf(p_, static_cast<std::size_t>(q))))
        free.push_back(static_cast<std::size_t>(q));
    auto dOf = [&](std::size_t q) {
      Complex d = 0;
      for (std::size_t j = 0; j < m; ++j) d += y[j] * p_.a[j][q];
      return d;
    };
    if (!free.empty()) {
      const int k = static_cast<int>(free.size());
      std::vector<Complex> g(free.size() * free.size()), d(free.size());
      for (std::size_t i = 0; i < free.size(); ++i) {
        d[i] = dOf(free[i]);
        for (std::size_t l = 0; l < free.size(); ++l)
          for (std::size_t j = 0; j < m; ++j)
            g[i * free.size() + l] += p_.a[j][free[i]] * std::conj(p_.a[j][free[l]]);
      }
      if (!SolveDense(g, d, k)) return -kInf;
      for (std::size_t j = 0; j < m; ++j)
        for (std::size_t l = 0; l < free.size(); ++l) y[j] -= std::conj(p_.a[j][free[l]]) * d[l];
    }
    double sumAbs = 0;
    for (const Complex& v : y) sumAbs += std::abs(v);
    if (sumAbs > 1)
      for (Complex& v : y) v /= sumAbs;
    double bound = 0;
    for (std::size_t j = 0; j < m; ++j) bound += (y[j] * p_.b[j]).real();
    for (int q = 0; q < planes_; ++q) {
      const double w = LimitOf(p_, static_cast<std::size_t>(q));
      if (std::isfinite(w)) bound -= w * std::abs(dOf(static_cast<std::size_t>(q)));
    }
    return bound;
  }

  static constexpr double kInf = std::numeric_limits<double>::infinity();

 private:
  const MinMaxProblem& p_;
  double scale_;
  int planes_ = 0, n_ = 0, limited_ = 0;
};

}  // namespace

double WorstResidual(const MinMaxProblem& p, const std::vector<Complex>& c) {
  double worst = 0;
  for (const Complex& r : Residuals(p, c)) worst = std::max(worst, std::abs(r));
  return worst;
}

MinMaxResult SolveMinMax(const MinMaxProblem& p) {
  MinMaxResult result;
  const std::size_t planes = p.a.empty() ? p.maxWeight.size() : p.a.front().size();
  result.c.assign(planes, Complex{});
  result.binding.assign(planes, false);
  double scale = 0;
  for (const Complex& v : p.b) scale = std::max(scale, std::abs(v));
  if (scale == 0 || !std::isfinite(scale)) {  // nothing to correct
    result.converged = scale == 0;
    return result;
  }

  Barrier barrier(p, scale);
  const auto n = static_cast<std::size_t>(barrier.size());
  // c = 0 lies strictly inside every limit; t a little above the worst |b|.
  std::vector<double> x(n, 0.0);
  x[n - 1] = 1.5;
  const double theta = barrier.Theta();
  double s = theta;  // gap bound theta / s starts near t
  const double tolerance = 1e-11;
  std::vector<double> grad, hess;
  double bound = -Barrier::kInf;
  for (int outer = 0; outer < 60; ++outer) {
    // Centring: damped Newton until the decrement is negligible.
    for (int step = 0; step < 100; ++step) {
      barrier.Derivatives(x, s, grad, hess);
      double diag = 0;
      for (std::size_t i = 0; i < n; ++i) diag = std::max(diag, hess[i * n + i]);
      for (std::size_t i = 0; i < n; ++i) hess[i * n + i] += 1e-14 * diag;
      std::vector<double> dx(n);
      for (std::size_t i = 0; i < n; ++i) dx[i] = -grad[i];
      if (!SolveDense(hess, dx, static_cast<int>(n))) break;
      double slope = 0;
      for (std::size_t i = 0; i < n; ++i) slope += grad[i] * dx[i];
      if (-slope / 2 <= 1e-12) break;
      const double f0 = barrier.Value(x, s);
      double alpha = 1;
      std::vector<double> trial(n);
      for (int k = 0; k < 60; ++k, alpha *= 0.5) {
        for (std::size_t i = 0; i < n; ++i) trial[i] = x[i] + alpha * dx[i];
        if (barrier.Value(trial, s) <= f0 + 0.25 * alpha * slope) break;
      }
      if (!(barrier.Value(trial, s) < Barrier::kInf)) break;
      x = trial;
    }
    // Every centring gives a valid bound; at large s rounding spoils the
    // centring (and so its bound) long before it spoils the point itself,
    // so the best bound seen is kept.
    bound = std::max(bound, barrier.LowerBound(x, s));
    const double worst = WorstResidual(p, barrier.Corrections(x));
    if (theta / s < tolerance || worst - bound <= 1e-12 * scale) {
      result.converged = true;
      break;
    }
    s *= 10;
  }
  result.c = barrier.Corrections(x);
  result.worst = WorstResidual(p, result.c);
  result.lowerBound = bound;
  for (std::size_t q = 0; q < planes; ++q) {
    const double w = LimitOf(p, q);
    result.binding[q] = std::isfinite(w) && std::abs(result.c[q]) >= w * (1 - 1e-6);
  }
  return result;
}

ScaledCorrections ScaleToLimits(const std::vector<Complex>& c,
                                const std::vector<double>& maxWeight) {
  ScaledCorrections out;
  out.c = c;
  out.binding.assign(c.size(), false);
  for (std::size_t q = 0; q < c.size() && q < maxWeight.size(); ++q)
    if (maxWeight[q] > 0 && std::abs(c[q]) > 0)
      out.factor = std::min(out.factor, maxWeight[q] / std::abs(c[q]));
  if (out.factor >= 1) {
    out.factor = 1;
    return out;
  }
  for (std::size_t q = 0; q < c.size(); ++q) {
    out.c[q] *= out.factor;
    out.binding[q] =
        q < maxWeight.size() && maxWeight[q] > 0 && std::abs(out.c[q]) >= maxWeight[q] * (1 - 1e-9);
  }
  return out;
}

}  // namespace orvella
