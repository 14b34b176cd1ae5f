#include "balance/IsoVerdict.h"

#include <algorithm>
#include <cmath>

namespace orvella {

namespace {

bool Positive(double v) {
  return std::isfinite(v) && v > 0;
}

std::string PlaneText(std::size_t index) {
  return "plane " + std::to_string(index + 1);
}

}  // namespace

std::string CheckIsoInputs(const IsoInputs& in, int planes) {
  if (!Positive(in.grade)) return "the balance quality grade must be more than 0";
  if (!Positive(in.rotorMassKg)) return "the rotor mass must be more than 0";
  if (!Positive(in.speedRpm)) return "the service speed must be more than 0";
  if (!Positive(in.gramsPerWeightUnit)) return "the weight unit must be more than 0 grams";
  const auto count = static_cast<std::size_t>(std::max(planes, 0));
  if (in.radiusMm.size() < count)
    return "no correction radius for " + PlaneText(in.radiusMm.size());
  for (std::size_t p = 0; p < count; ++p)
    if (!Positive(in.radiusMm[p]))
      return "the correction radius of " + PlaneText(p) + " must be more than 0";
  if (!in.bearingDistanceMm.empty()) {
    if (in.bearingDistanceMm.size() < count)
      return "no bearing distance for " + PlaneText(in.bearingDistanceMm.size());
    for (std::size_t p = 0; p < count; ++p)
      if (!std::isfinite(in.bearingDistanceMm[p]) || in.bearingDistanceMm[p] < 0)
        return "the bearing distance of " + PlaneText(p) + " must be 0 or more";
  }
  return "";
}

double PermissibleUnbalance(double grade, double rotorMassKg, double speedRpm) {
  if (!(speedRpm > 0)) return 0;
  return 9549.0 * grade * rotorMassKg / speedRpm;
}

// How U_per is allocated. ISO 21940-11 allocates it to the two bearing
// planes by the static load each bearing carries (lever rule: U_A = U_per
// L_B / L), and limits the allocation: neither plane gets less than 30 % nor
// more than 70 % of U_per. Without the limit a centre of mass close to one
// bearing (or a plane far outboard of the bearing span, which the unsigned
// distances taken here show only as a long distance) gives one plane almost
// all of U_per and the other almost none, so that a residual no balancing
// can reach fails it. A plane at the centre of mass would take all of it.
//
// For N planes the same rule is applied around the equal share 1 / N: the
// shares follow the loads (each inversely proportional to its distance from
// the centre of mass), each is held within 0.6 / N .. 1.4 / N (30-70 % for
// two planes), and they add up to U_per: share_p = clamp(k / d_p, lo, hi)
// with k chosen so that the sum is 1. The sum grows continuously and
// monotonically with k from N lo <= 1 to N hi >= 1, so bisection finds k. A
// plane at the centre of mass (d = 0) takes the upper limit.
std::vector<double> PlaneShares(const IsoInputs& in, int planes) {
  const auto count = static_cast<std::size_t>(std::max(planes, 0));
  std::vector<double> share(count, count > 0 ? 1.0 / static_cast<double>(count) : 0.0);
  if (in.bearingDistanceMm.size() < count || count < 2) return share;
  const double n = static_cast<double>(count);
  const double lo = 0.6 / n, hi = 1.4 / n;
  const std::vector<double> d(in.bearingDistanceMm.begin(),
                              in.bearingDistanceMm.begin() + static_cast<std::ptrdiff_t>(count));
  auto fill = [&](double k) {
    double sum = 0;
    for (std::size_t p = 0; p < count; ++p) {
      share[p] = d[p] == 0 ? hi : std::clamp(k / d[p], lo, hi);
      sum += share[p];
    }
    return sum;
  };
  std::size_t atCentre = 0;
  for (double v : d) atCentre += v == 0 ? 1 : 0;
  if (static_cast<double>(atCentre) * hi + static_cast<double>(count - atCentre) * lo >= 1) {
    // The planes at the centre cannot all take the upper limit: they share
    // what the others leave at their lower limit.
    const double rest =
        (1 - static_cast<double>(count - atCentre) * lo) / static_cast<double>(atCentre);
    for (std::size_t p = 0; p < count; ++p) share[p] = d[p] == 0 ? rest : lo;
    return share;
  }
  double kLow = 0, kHigh = 1;
  while (fill(kHigh) < 1) kHigh *= 2;
  for (int i = 0; i < 200 && kHigh - kLow > kHigh * 1e-15; ++i) {
    const double k = 0.5 * (kLow + kHigh);
    (fill(k) < 1 ? kLow : kHigh) = k;
  }
  const double sum = fill(kHigh);
  for (double& s : share) s /= sum;  // removes the last rounding of the bisection
  return share;
}

IsoVerdict EvaluateIso(const IsoInputs& in, const std::vector<double>& residualMass) {
  IsoVerdict v;
  const int planes = static_cast<int>(residualMass.size());
  v.permissible = PermissibleUnbalance(in.grade, in.rotorMassKg, in.speedRpm);
  const std::vector<double> share = PlaneShares(in, planes);
  v.pass = true;
  for (std::size_t p = 0; p < residualMass.size(); ++p) {
    IsoPlaneVerdict pv;
    const double radius = p < in.radiusMm.size() ? in.radiusMm[p] : 0;
    pv.residual = std::fabs(residualMass[p]) * in.gramsPerWeightUnit * radius;
    pv.permissible = v.permissible * share[p];
    pv.pass = pv.residual <= pv.permissible;
    v.pass = v.pass && pv.pass;
    v.planes.push_back(pv);
  }
  return v;
}

}  // namespace orvella
