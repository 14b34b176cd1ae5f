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

std::vector<double> PlaneShares(const IsoInputs& in, int planes) {
  const auto count = static_cast<std::size_t>(std::max(planes, 0));
  std::vector<double> share(count, count > 0 ? 1.0 / static_cast<double>(count) : 0.0);
  if (in.bearingDistanceMm.size() < count || count < 2) return share;
  // A plane at the centre of mass carries all of it (shared with any other
  // plane that is there too).
  std::size_t atCentre = 0;
  for (std::size_t p = 0; p < count; ++p) atCentre += in.bearingDistanceMm[p] == 0 ? 1 : 0;
  double sum = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const double d = in.bearingDistanceMm[p];
    share[p] = atCentre > 0 ? (d == 0 ? 1.0 : 0.0) : 1.0 / d;
    sum += share[p];
  }
  for (double& s : share) s /= sum;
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
