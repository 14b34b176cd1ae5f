// Permissible residual unbalance and the per-plane verdict.
#include <gtest/gtest.h>

#include "balance/IsoVerdict.h"
#include "model/Services.h"
#include "toolkit/core/Toolkit.h"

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
      // Centre of mass 200 mm from bearing 1, 300 mm from bearing 2: the
      // first bearing carries 60 %.
      {"lever rule", {200, 300}, {18, 25}, {0.6, 0.4}, {true, false}},
      {"over the limit", {}, {16, 31}, {0.5, 0.5}, {false, false}},
      // 300 / 100 mm would give 25 / 75 %: held to 30 / 70 %.
      {"lever rule held to 30-70 %", {300, 100}, {9, 42}, {0.3, 0.7}, {true, true}},
      // A plane at the centre of mass (or outboard, far from it) would take
      // all or none of U_per: a tiny residual would fail the other plane.
      {"plane at the centre", {0, 250}, {0, 1}, {0.7, 0.3}, {true, true}},
      {"plane far outboard", {2000, 50}, {6, 1}, {0.3, 0.7}, {true, true}},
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

// More than two planes: shares follow the bearing loads (inverse distance)
// but each stays within 0.6 / N .. 1.4 / N of U_per (30-70 % for two), and
// they always add up to U_per.
TEST(IsoVerdict, SharesOfManyPlanesStayWithinTheLimits) {
  struct Row {
    const char* name;
    std::vector<double> distances;
    std::vector<double> shares;
  } rows[] = {
      {"three, equal", {}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {"three, mild", {100, 100, 200}, {0.4, 0.4, 0.2}},
      // 1/10 : 1/100 : 1/100 would give 83 / 8 / 8 %: the first is held to
      // 1.4 / 3 and the other two share the rest equally.
      {"three, one near the centre", {10, 100, 100}, {1.4 / 3, 0.8 / 3, 0.8 / 3}},
      // A plane at the centre of mass takes the most a plane may (1.4 / 4);
      // the others share the rest by their distances.
      {"four, one at the centre",
       {0, 80, 90, 100},
       {0.35, 0.65 / 80 / (1 / 80.0 + 1 / 90.0 + 1 / 100.0),
        0.65 / 90 / (1 / 80.0 + 1 / 90.0 + 1 / 100.0),
        0.65 / 100 / (1 / 80.0 + 1 / 90.0 + 1 / 100.0)}},
      {"two, both at the centre", {0, 0}, {0.5, 0.5}},
      {"seven, spread",
       {10, 20, 40, 80, 160, 320, 640},
       {1.4 / 7, 1.4 / 7, 1.4 / 7, 1.0 / 7, 0.6 / 7, 0.6 / 7, 0.6 / 7}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IsoInputs in;
    in.bearingDistanceMm = r.distances;
    const int planes = static_cast<int>(r.shares.size());
    const std::vector<double> shares = PlaneShares(in, planes);
    ASSERT_EQ(shares.size(), r.shares.size());
    double sum = 0;
    for (std::size_t p = 0; p < shares.size(); ++p) {
      EXPECT_NEAR(shares[p], r.shares[p], 1e-9) << "plane " << p + 1;
      EXPECT_GE(shares[p], 0.6 / planes - 1e-12);
      EXPECT_LE(shares[p], 1.4 / planes + 1e-12);
      sum += shares[p];
    }
    EXPECT_NEAR(sum, 1, 1e-12);
  }
}

// The toolkit's tolerance calculator gives the same U_per for every grade
// it lists, but for its 5.9 oz-in per lb per (mm/s) / rpm, a rounding of
// 9549 g-mm per kg (6.015 oz-in per lb): it reads 1.9 % low throughout.
TEST(IsoVerdict, AgreesWithTheToolkitsToleranceCalculator) {
  for (int grade = 0; grade < static_cast<int>(GradeTable.size()); ++grade) {
    for (const double rpm : {900.0, 3000.0, 12000.0}) {
      ToolkitState state;
      state.ToolkitUnits = 1;  // metric: kg, gr-cm
      state.ToolkitGrade = grade;
      state.ToleranceRotorWeight = 250;
      state.ToleranceSpeed = static_cast<Single>(rpm);
      RecordingOperator ui;
      Toolkit toolkit(state, ui);
      toolkit.SetUnitLabels();
      toolkit.CalcTolerance();
      const std::string label = "(gr-cm):";
      const auto at = toolkit.ToleranceText.find(label);
      ASSERT_NE(at, std::string::npos) << toolkit.ToleranceText;
      const double toolkitGmm = 10 * std::stod(toolkit.ToleranceText.substr(at + label.size()));
      const double ours = PermissibleUnbalance(GradeTable[grade].G, 250, rpm);
      EXPECT_NEAR(toolkitGmm, ours * 5.9 / (9549 * 0.45359237 / (28.349523 * 25.4)), ours * 1e-3)
          << "G " << GradeTable[grade].G << " at " << rpm << " rpm";
    }
  }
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
