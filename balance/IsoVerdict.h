// Balance quality by ISO 21940-11: the permissible residual unbalance of a
// rigid rotor, U_per = 9549 G m / n (g mm, G in mm/s, m in kg, n in rpm),
// shared among the correction planes, and the verdict on the residual
// unbalance each plane still carries (the mass the trim solution still asks
// for, times that plane's correction radius).
#pragma once

#include <string>
#include <vector>

namespace orvella {

struct IsoInputs {
  double grade = 0;        // G, mm/s (6.3 for G 6.3)
  double rotorMassKg = 0;  // m
  double speedRpm = 0;     // n, the service speed
  // Per plane (index plane - 1): correction radius in mm.
  std::vector<double> radiusMm;
  // Per plane: distance from the rotor's centre of mass to the bearing
  // beside that plane, in mm. Empty: the planes share U_per equally.
  std::vector<double> bearingDistanceMm;
  // Grams per unit of the project's correction masses (1 for grams,
  // 28.35 for ounces).
  double gramsPerWeightUnit = 1;
};

// "" when the inputs can give a verdict, else what is wrong with them.
std::string CheckIsoInputs(const IsoInputs& in, int planes);

// U_per in g mm; 0 when the speed is 0.
double PermissibleUnbalance(double grade, double rotorMassKg, double speedRpm);

// Each plane's share of U_per. With bearing distances the planes share it
// as their bearings share the rotor's weight (lever rule: a share is
// inversely proportional to the distance from the centre of mass; with two
// planes U_A = U_per L_B / (L_A + L_B)), each share held within 30-70 % for
// two planes (0.6 / N .. 1.4 / N of U_per for N); otherwise equally.
std::vector<double> PlaneShares(const IsoInputs& in, int planes);

struct IsoPlaneVerdict {
  double residual = 0;     // g mm
  double permissible = 0;  // g mm
  bool pass = false;
};
struct IsoVerdict {
  double permissible = 0;  // U_per, g mm
  std::vector<IsoPlaneVerdict> planes;
  bool pass = false;  // every plane within its share
};

// residualMass[p]: the correction mass (project units) still indicated for
// plane p + 1.
IsoVerdict EvaluateIso(const IsoInputs& in, const std::vector<double>& residualMass);

}  // namespace orvella
