// Permissible residual unbalance and the per-plane verdict.
#include <gtest/gtest.h>

#include "balance/IsoVerdict.h"

namespace orvella {
namespace {

TEST(IsoVerdict, PermissibleUnbalanceAgreesWithPublishedValues) {
  struct Row {
    double grade, massKg, rpm, gmm, tolerance;
  } rows[] = {
      // Published table: G 6.3 at 3000 rpm allows 20 g mm per kg.
      {6.3, 1, 3000, 20.0, 0.06},
      {6.3, 250, 3000, 5000, 15},
      // G 2.5 at 1500 rpm: 15.9 g mm/kg; G 1 at 10000 rpm: 0.95 g mm/kg.
      {2.5, 1, 1500, 15.9, 0.05},
      {1.0, 1, 10000, 0.955, 0.001},
      // The toolkit's worked example (1000 lb, G 2.5, 3600 rpm) shows
      // 295.0 gr-cm; its 5.9 oz-in per lb is a rounded 6.015, so it reads
      // 2 % under the exact formula.
      {2.5, 453.6, 3600, 2950 * 1.019, 3},
      {6.3, 10, 0, 0, 0},  // no speed, no tolerance
  };
  for (const Row& r : rows)
    EXPECT_NEAR(PermissibleUnbalance(r.grade, r.massKg, r.rpm), r.gmm, r.tolerance)
        << "G " << r.grade << ", " << r.massKg << " kg, " << r.rpm << " rpm";
}

TEST(IsoVerdict, SharesAndVerdictPerPlane) {
  IsoInputs in;
  in.grade = 6.3, in.rotorMassKg = 300, in.speedRpm = 3000;  // U_per 6015.9 g mm
  in.radiusMm = {200, 100};
  struct Row {
    const char* name;
    std::vector<double> distances;
    std::vector<double> residualGrams;
    std::vector<double> shares;
    std::vector<bool> pass;
  } rows[] = {
      {"equal shares", {}, {10, 30}, {0.5, 0.5}, {true, true}},
      // Centre of mass 300 mm from bearing 1, 100 mm from bearing 2: the
      // second bearing carries three quarters.
      {"lever rule", {300, 100}, {10, 30}, {0.25, 0.75}, {false, true}},
      {"over the limit", {}, {16, 31}, {0.5, 0.5}, {false, false}},
      {"plane at the centre", {0, 250}, {0, 1}, {1, 0}, {true, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    in.bearingDistanceMm = r.distances;
    ASSERT_EQ(CheckIsoInputs(in, 2), "");
    const IsoVerdict v = EvaluateIso(in, r.residualGrams);
    ASSERT_EQ(v.planes.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
      EXPECT_NEAR(v.planes[p].permissible, v.permissible * r.shares[p], 1e-9);
      EXPECT_DOUBLE_EQ(v.planes[p].residual, r.residualGrams[p] * in.radiusMm[p]);
      EXPECT_EQ(v.planes[p].pass, r.pass[p]) << "plane " << p + 1;
    }
    EXPECT_EQ(v.pass, r.pass[0] && r.pass[1]);
  }
  in.gramsPerWeightUnit = 28.35;  // masses in ounces
  in.bearingDistanceMm = {};
  EXPECT_NEAR(EvaluateIso(in, {1, 0}).planes[0].residual, 28.35 * 200, 1e-9);
}

TEST(IsoVerdict, InputsThatCannotGiveAVerdict) {
  IsoInputs ok;
  ok.grade = 2.5, ok.rotorMassKg = 50, ok.speedRpm = 1800, ok.radiusMm = {120, 120};
  struct Row {
    const char* expected;
    void (*spoil)(IsoInputs&);
  } rows[] = {
      {"the balance quality grade must be more than 0", [](IsoInputs& i) { i.grade = 0; }},
      {"the rotor mass must be more than 0", [](IsoInputs& i) { i.rotorMassKg = -1; }},
      {"the service speed must be more than 0", [](IsoInputs& i) { i.speedRpm = 0; }},
      {"no correction radius for plane 2", [](IsoInputs& i) { i.radiusMm = {120}; }},
      {"the correction radius of plane 1 must be more than 0",
       [](IsoInputs& i) { i.radiusMm[0] = 0; }},
      {"no bearing distance for plane 2", [](IsoInputs& i) { i.bearingDistanceMm = {10}; }},
      {"the bearing distance of plane 2 must be 0 or more",
       [](IsoInputs& i) {
         i.bearingDistanceMm = {10, -1};
       }},
  };
  EXPECT_EQ(CheckIsoInputs(ok, 2), "");
  for (const Row& r : rows) {
    IsoInputs in = ok;
    r.spoil(in);
    EXPECT_EQ(CheckIsoInputs(in, 2), r.expected);
  }
}

}  // namespace
}  // namespace orvella
