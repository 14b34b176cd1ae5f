#include "runup/core/SweepEstimates.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace orvella::runup {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 360 / kTwoPi;

std::complex<double> Complex(const CurvePoint& p) {
  return std::polar(p.amplitude, -p.phase / kDeg);
}

// Phase difference b - a in degrees, -180..180.
double PhaseStep(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// Solves the 3 x 3 system a x = b; false when it is singular.
bool Solve3(double a[3][3], double b[3], double x[3]) {
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < 3; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 3; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = 2; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < 3; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return true;
}

}  // namespace

double CircleFitDamping(const std::vector<CurvePoint>& points) {
  const std::size_t n = points.size();
  if (n < 5) return -1;
  // Kasa: x^2 + y^2 + D x + E y + F = 0 by least squares, centred on the
  // points' mean for conditioning.
  std::vector<std::complex<double>> z(n);
  std::complex<double> mean;
  for (std::size_t i = 0; i < n; ++i) mean += z[i] = Complex(points[i]);
  mean /= static_cast<double>(n);
  double a[3][3] = {}, b[3] = {}, s[3];
  for (auto& v : z) {
    v -= mean;
    const double row[3] = {v.real(), v.imag(), 1};
    const double rhs = -std::norm(v);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += row[r] * row[c];
      b[r] += row[r] * rhs;
    }
  }
  if (!Solve3(a, b, s)) return -1;
  const std::complex<double> centre(-s[0] / 2, -s[1] / 2);
  // Angles round the centre, unwrapped along the speed.
  std::vector<double> angle(n);
  for (std::size_t i = 0; i < n; ++i) {
    angle[i] = std::arg(z[i] - centre);
    if (i > 0) {
      double d = angle[i] - angle[i - 1];
      d -= kTwoPi * std::round(d / kTwoPi);
      angle[i] = angle[i - 1] + d;
    }
  }
  // The natural speed: where the angle turns fastest per rpm, refined by a
  // parabola through the rates either side.
  std::size_t k = 0;
  double best = -1;
  std::vector<double> rate(n - 1), mid(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double dw = points[i + 1].rpm - points[i].rpm;
    mid[i] = (points[i + 1].rpm + points[i].rpm) / 2;
    rate[i] = dw > 0 ? std::fabs(angle[i + 1] - angle[i]) / dw : 0;
    if (rate[i] > best) best = rate[i], k = i;
  }
  double wn = mid[k];
  if (k > 0 && k + 2 < n) {
    const double r0 = rate[k - 1], r1 = rate[k], r2 = rate[k + 1];
    const double den = r0 - 2 * r1 + r2;
    if (den < 0) {
      const double off = std::clamp(0.5 * (r0 - r2) / den, -1.0, 1.0);
      wn = off < 0 ? mid[k] + off * (mid[k] - mid[k - 1]) : mid[k] + off * (mid[k + 1] - mid[k]);
    }
  }
  // The natural speed's angle, by linear interpolation along the speed.
  std::size_t j = 0;
  while (j + 2 < n && points[j + 1].rpm < wn) ++j;
  const double u = std::clamp((wn - points[j].rpm) / (points[j + 1].rpm - points[j].rpm), 0.0, 1.0);
  const double an = angle[j] + u * (angle[j + 1] - angle[j]);
  std::vector<double> estimates;
  for (std::size_t ia = 0; ia < n; ++ia) {
    if (points[ia].rpm >= wn) continue;
    for (std::size_t ib = 0; ib < n; ++ib) {
      if (points[ib].rpm <= wn) continue;
      const double ta = std::fabs(angle[ia] - an), tb = std::fabs(angle[ib] - an);
      // Points very near the natural speed's point, or round the far side
      // of the circle, carry mostly noise.
      if (ta < 0.1 || tb < 0.1 || ta > 2.8 || tb > 2.8) continue;
      const double wa = points[ia].rpm, wb = points[ib].rpm;
      const double den = 2 * wn * (wa * std::tan(ta / 2) + wb * std::tan(tb / 2));
      if (den > 0) estimates.push_back((wb * wb - wa * wa) / den);
    }
  }
  if (estimates.empty()) return -1;
  auto middle = estimates.begin() + static_cast<std::ptrdiff_t>(estimates.size() / 2);
  std::nth_element(estimates.begin(), middle, estimates.end());
  return *middle;
}

std::vector<CriticalSpeed> FindCriticalSpeeds(std::vector<CurvePoint> curve,
                                              const EstimateSettings& settings) {
  std::erase_if(curve, [](const CurvePoint& p) {
    return !(p.rpm > 0) || !std::isfinite(p.amplitude) || !std::isfinite(p.phase);
  });
  std::sort(curve.begin(), curve.end(),
            [](const CurvePoint& a, const CurvePoint& b) { return a.rpm < b.rpm; });
  const std::size_t n = curve.size();
  std::vector<CriticalSpeed> found;
  std::vector<std::pair<std::size_t, std::size_t>> bands;  // index ranges taken
  if (n < 3) return found;
  // Candidates from the highest amplitude down; a peak inside a band already
  // taken is the same resonance.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return curve[a].amplitude > curve[b].amplitude; });
  for (std::size_t i : order) {
    if (i == 0 || i + 1 >= n) continue;
    const double peak = curve[i].amplitude;
    if (!(peak > 0) || curve[i - 1].amplitude > peak || curve[i + 1].amplitude > peak) continue;
    if (std::any_of(bands.begin(), bands.end(),
                    [&](const auto& b) { return i >= b.first && i <= b.second; }))
      continue;
    // Parabola through the peak and its neighbours (speeds need not be even).
    double rpm = curve[i].rpm, amp = peak;
    {
      const double x0 = curve[i - 1].rpm - curve[i].rpm, x2 = curve[i + 1].rpm - curve[i].rpm;
      const double y0 = curve[i - 1].amplitude - peak, y2 = curve[i + 1].amplitude - peak;
      const double den = x0 * x2 * (x0 - x2);
      if (den != 0) {
        const double qa = (y0 * x2 - y2 * x0) / den;
        const double qb = (y2 * x0 * x0 - y0 * x2 * x2) / den;
        if (qa < 0) {
          const double x = std::clamp(-qb / (2 * qa), x0, x2);
          rpm += x;
          amp += qa * x * x + qb * x;
        }
      }
    }
    const double half = amp / std::sqrt(2.0);
    // The half-power points, walking out from the peak; a higher point on
    // the way means this is a ripple on another peak's flank.
    std::size_t lo = i, hi = i;
    bool ok = true;
    while (lo > 0 && curve[lo].amplitude >= half) {
      --lo;
      if (curve[lo].amplitude > amp) ok = false;
    }
    while (hi + 1 < n && curve[hi].amplitude >= half) {
      ++hi;
      if (curve[hi].amplitude > amp) ok = false;
    }
    if (!ok || curve[lo].amplitude >= half || curve[hi].amplitude >= half) continue;
    const auto cross = [&](std::size_t a, std::size_t b) {
      const double ya = curve[a].amplitude, yb = curve[b].amplitude;
      const double u = yb == ya ? 0.5 : (half - ya) / (yb - ya);
      return curve[a].rpm + u * (curve[b].rpm - curve[a].rpm);
    };
    const double lower = cross(lo, lo + 1), upper = cross(hi - 1, hi);
    // The phase turned between the half-power points, summed step by step.
    double turn = 0;
    for (std::size_t k = lo; k < hi; ++k) turn += PhaseStep(curve[k].phase, curve[k + 1].phase);
    bands.emplace_back(lo, hi);
    if (std::fabs(turn) < settings.minPhaseChange || !(upper > lower)) continue;
    CriticalSpeed c;
    c.rpm = rpm;
    c.amplitude = amp;
    // The phase at the peak, between the two points either side of it.
    {
      std::size_t a = rpm < curve[i].rpm ? i - 1 : i;
      const double u = (rpm - curve[a].rpm) / (curve[a + 1].rpm - curve[a].rpm);
      double deg = curve[a].phase + u * PhaseStep(curve[a].phase, curve[a + 1].phase);
      deg = std::fmod(deg, 360.0);
      c.phase = deg < 0 ? deg + 360 : deg;
    }
    c.lowerRpm = lower;
    c.upperRpm = upper;
    c.phaseChange = std::fabs(turn);
    c.dampingHalfPower = (upper - lower) / (2 * rpm);
    c.amplification = rpm / (upper - lower);
    // The circle through the points down to half the peak either side.
    std::size_t a = i, b = i;
    while (a > 0 && curve[a - 1].amplitude >= amp / 2) --a;
    while (b + 1 < n && curve[b + 1].amplitude >= amp / 2) ++b;
    c.dampingCircle = CircleFitDamping(
        std::vector<CurvePoint>(curve.begin() + static_cast<std::ptrdiff_t>(a),
                                curve.begin() + static_cast<std::ptrdiff_t>(b) + 1));
    found.push_back(c);
  }
  std::sort(found.begin(), found.end(),
            [](const CriticalSpeed& a, const CriticalSpeed& b) { return a.rpm < b.rpm; });
  return found;
}

double SeparationMarginPercent(double balancingRpm, double criticalRpm) {
  if (!(criticalRpm > 0)) return 0;
  return 100 * std::fabs(balancingRpm - criticalRpm) / criticalRpm;
}

std::vector<CriticalSpeed> CriticalSpeedsNear(double balancingRpm,
                                              const std::vector<CriticalSpeed>& criticals,
                                              double marginPercent) {
  std::vector<CriticalSpeed> near;
  for (const auto& c : criticals)
    if (SeparationMarginPercent(balancingRpm, c.rpm) < marginPercent) near.push_back(c);
  return near;
}

}  // namespace orvella::runup
