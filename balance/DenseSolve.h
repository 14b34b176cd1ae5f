#pragma once
// A small dense linear solve shared by the balance solvers (the Newton steps
// of the barrier methods and the normal equations of least squares).
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace orvella {

// Solves the n x n system a x = rhs (row-major) by Gaussian elimination with
// partial pivoting, leaving x in rhs; false when a pivot vanishes.
template <class T>
bool SolveDense(std::vector<T> a, std::vector<T>& rhs, int n) {
  auto at = [&](int r, int c) -> T& { return a[static_cast<std::size_t>(r * n + c)]; };
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int r = k + 1; r < n; ++r)
      if (std::abs(at(r, k)) > std::abs(at(pivot, k))) pivot = r;
    if (std::abs(at(pivot, k)) == 0) return false;
    if (pivot != k) {
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(pivot, c));
      std::swap(rhs[static_cast<std::size_t>(k)], rhs[static_cast<std::size_t>(pivot)]);
    }
    for (int r = k + 1; r < n; ++r) {
      const T f = at(r, k) / at(k, k);
      if (f == T(0)) continue;
      for (int c = k; c < n; ++c) at(r, c) -= f * at(k, c);
      rhs[static_cast<std::size_t>(r)] -= f * rhs[static_cast<std::size_t>(k)];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    T sum = rhs[static_cast<std::size_t>(k)];
    for (int c = k + 1; c < n; ++c) sum -= at(k, c) * rhs[static_cast<std::size_t>(c)];
    rhs[static_cast<std::size_t>(k)] = sum / at(k, k);
  }
  return true;
}

}  // namespace orvella
