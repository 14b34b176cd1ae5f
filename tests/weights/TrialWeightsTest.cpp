/*
 * Tests the trial-weight window's logic, which keeps all its state in the project's plane setup
 * and TrialWeights entries. The order is fixed: LayoutGridBPlane sizes a grid, FillGridBPlane
 * writes the texts, and CommitWeightCell turns a typed cell back into stored entries. In
 * fixed-location mode, FillGridBPlane can clear stored entries that do not sit on a location. The
 * other tests cover mapping a step to its plane, repairing location settings, validating the
 * location count and start angle, the effective-weight label, clearing, and number parsing.
 */
#include "weights/core/TrialWeights.h"

#include <gtest/gtest.h>

#include "model/Units.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::TestProject;

// A plane with fixed locations laid out and filled as the window does.
WeightGrid FixedGrid(Project& m, int plane, long count, float offset) {
  // The mode, count and offset are set before the layout, because both layout and fill read them
  // from the project.
  m.ProjectSetup.Planes.LocationMode[plane] = kFixedLocations;
  m.ProjectSetup.Planes.LocationCount[plane] = count;
  m.ProjectSetup.Planes.LocationOffset[plane] = offset;
  WeightGrid g = LayoutGridBPlane(m, plane);
  FillGridBPlane(m, plane, g);
  return g;
}

// The plane comes from (step + 1)/2, rounded half to even. A result of 0 or above the plane count
// falls back to plane 1.
TEST(PlaneOfStep, RoundsHalfToEvenAndFallsBackToPlaneOne) {
  struct Case {
    int step, planes, plane;
  } const cases[] = {
      {1, 3, 1},     {3, 3, 2}, {5, 3, 3},  // the weight steps
      {0, 3, 1},                            // 0.5 rounds to 0: outside, plane 1
      {2, 3, 2},                            // 1.5 rounds to 2
      {4, 3, 2},                            // 2.5 rounds to 2
      {6, 3, 4 - 3},                        // 3.5 rounds to 4 > P: plane 1
      {7, 3, 1},                            // the trial solution step of 3 planes
      {13, 7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaneOfStep(c.step, c.planes), c.plane) << c.step;
}

// CurrentStep 3 maps to plane 2 by (3 + 1)/2. Reading the setup repairs bad stored values in
// place, so the project itself changes.
TEST(SetupBWeights, CaptionsAndRepairedLocationSettings) {
  TestProject t(3, 2);
  auto& planes = t.m.ProjectSetup.Planes;
  t.m.RunData.CurrentStep = 3;
  planes.LocationMode[2] = kFixedLocations;
  planes.LocationCount[2] = 400;  // outside 2..360: back to 10
  planes.LocationOffset[2] = 37;  // beyond 36 for 10 locations: back to 0
  const BWeightsSetup s = SetupBWeights(t.m);
  EXPECT_EQ(s.plane, 2);
  EXPECT_EQ(s.caption, "Trial Weights - Balance Plane 2");
  EXPECT_EQ(s.gridToolTip, "Trial Weights for Balance Plane  2");
  EXPECT_EQ(s.clearToolTip, "Clear Trial Weights for Balance Plane  2");
  EXPECT_EQ(s.locationMode, kFixedLocations);
  EXPECT_TRUE(s.locationBoxesEnabled);
  EXPECT_EQ(planes.LocationCount[2], 10);
  EXPECT_EQ(s.countText, " 10");
  EXPECT_EQ(planes.LocationOffset[2], 0.0f);
  EXPECT_EQ(s.offsetText, "000");

  // Sixteen locations: 22.5 degrees apart, a start angle of 22 is kept.
  planes.LocationCount[2] = 16;
  planes.LocationOffset[2] = 22;
  EXPECT_EQ(SetupBWeights(t.m).offsetText, "022");
  planes.LocationMode[2] = kAnyLocation;
  EXPECT_FALSE(SetupBWeights(t.m).locationBoxesEnabled);
}

// The range is checked on the typed value before rounding, so 1.99 is refused even though it would
// round to 2. Accepted values round half to even, so 7.5 and 8.5 both become 8. A refused entry
// keeps 12 and raises exactly one message.
TEST(LocationCount, AcceptsTwoTo360RoundedHalfToEven) {
  struct Case {
    const char* typed;
    bool accepted;
    long stored;
    const char* shown;
  } const cases[] = {
      {"2", true, 2, " 2"},      {"360", true, 360, " 360"}, {"7.5", true, 8, " 8"},
      {"8.5", true, 8, " 8"},    {"1", false, 12, " 12"},    {"361", false, 12, " 12"},
      {"abc", false, 12, " 12"}, {"1.99", false, 12, " 12"},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    t.m.ProjectSetup.Planes.LocationCount[1] = 12;
    const LocationEntry e = EnterLocationCount(t.m, 1, c.typed);
    EXPECT_EQ(e.accepted, c.accepted) << c.typed;
    EXPECT_EQ(t.m.ProjectSetup.Planes.LocationCount[1], c.stored) << c.typed;
    EXPECT_EQ(e.shownText, c.shown) << c.typed;
    if (c.accepted) {
      EXPECT_TRUE(t.ui.messages.empty()) << c.typed;
    } else {
      ASSERT_EQ(t.ui.messages.size(), 1u) << c.typed;
      EXPECT_EQ(t.ui.messages[0], "Invalid Value Entered.\n2 < Balance Locations < 360");
    }
  }
}

TEST(StartAngle, LimitedToTheRoundedSpacing) {
  struct Case {
    long count;
    const char* typed;
    bool accepted;
    float stored;
    const char* shown;
    const char* message;
  } const cases[] = {
      {16, "22", true, 22, "022", ""},
      {16, "12.6", true, 12.6f, "013", ""},
      {16, "22.4", false, 5, "005", "Invalid Value Entered.\n0. < Starting Angle < 022"},
      {16, "-1", false, 5, "005", "Invalid Value Entered.\n0. < Starting Angle < 022"},
      {10, "36", true, 36, "036", ""},
      {1, "36", true, 36, "036", ""},  // a count below 2 is first set back to 10
      {360, "2", false, 5, "005", "Invalid Value Entered.\n0. < Starting Angle < 001"},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    t.m.ProjectSetup.Planes.LocationCount[1] = c.count;
    t.m.ProjectSetup.Planes.LocationOffset[1] = 5;
    const LocationEntry e = EnterStartAngle(t.m, 1, c.typed);
    EXPECT_EQ(e.accepted, c.accepted) << c.count << " " << c.typed;
    EXPECT_FLOAT_EQ(t.m.ProjectSetup.Planes.LocationOffset[1], c.stored) << c.typed;
    EXPECT_EQ(e.shownText, c.shown) << c.typed;
    const std::string message = t.ui.messages.empty() ? "" : t.ui.messages[0];
    EXPECT_EQ(message, c.message) << c.count << " " << c.typed;
  }
}

// Any-location mode shows the ten entries below a header row. The digits shown shrink as the value
// grows: 0.25 gives 0.2500, 7.25 gives 7.250, 12.5 gives 12.50 and 100 gives 100.0.
TEST(WeightGrid, AnyLocationShowsAndStoresTenEntries) {
  TestProject t(1, 1);
  t.SetTrialWeight(1, 0, 12.5f, 45.4f);
  t.SetTrialWeight(1, 9, 0.25f, 300);
  WeightGrid g = LayoutGridBPlane(t.m, 1);
  ASSERT_EQ(g.rows(), 11);
  FillGridBPlane(t.m, 1, g);
  EXPECT_EQ(g.cells[0], (std::array<std::string, 3>{"NO.", "Weight", "Angle"}));
  EXPECT_EQ(g.cells[1], (std::array<std::string, 3>{"1", "12.50", "045"}));
  EXPECT_EQ(g.cells[10], (std::array<std::string, 3>{"10", "0.2500", "300"}));
  EXPECT_EQ(g.cells[5][1], FormatMagnitude(0));

  // Typed cells: the shown text and the value stored into entry row - 1.
  struct Case {
    int row, column;
    const char* typed;
    const char* shown;
    float weight, angle;
  } const cases[] = {
      {3, 1, "7.25", "7.250", 7.25f, 0},
      {3, 2, "90.6", "091", 0, 91},     // stored from the shown text: a whole degree
      {4, 2, "abc", "abc", 0, 0},       // not a number: shown as typed, stored as 0
      {4, 2, "30deg", "30deg", 0, 30},  // stored as its leading number
      {5, 1, "heavy", " 0.00", 0, 0},   // a weight that is not a number is stored as 0
      {5, 1, "5 g", " 0.00", 0, 0},
      {6, 1, "1e2", "100.0", 100, 0},
  };
  for (const auto& c : cases) {
    CommitWeightCell(t.m, 1, g, c.row, c.column, c.typed);
    EXPECT_EQ(g.cells[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)], c.shown)
        << c.typed;
    const auto& tw = t.m.RunData.TrialWeights[1];
    const auto e = static_cast<std::size_t>(c.row - 1);
    const float stored = c.column == 1 ? tw.Weight[e] : tw.Angle[e];
    EXPECT_FLOAT_EQ(stored, c.column == 1 ? c.weight : c.angle) << c.typed;
  }
  // Untouched rows keep their entries.
  EXPECT_FLOAT_EQ(t.m.RunData.TrialWeights[1].Weight[0], 12.5f);
  // Entry 0 was set to 45.4 and now reads 45.
  EXPECT_FLOAT_EQ(t.m.RunData.TrialWeights[1].Angle[0], 45);  // as shown, "045"
}

// Sixteen locations give 17 rows, with location k at 22.5·(k−1)°. So row 16 is 337.5°, shown as
// 338. Only the weight cells below the header can be edited.
TEST(WeightGrid, FixedLocationsListLocationsAndOnlyWeightsAreEditable) {
  TestProject t(1, 1);
  WeightGrid g = FixedGrid(t.m, 1, 16, 0);
  ASSERT_EQ(g.rows(), 17);
  EXPECT_EQ(g.cells[1], (std::array<std::string, 3>{"1", "0.00", "000"}));
  EXPECT_EQ(g.cells[2][2], "023");  // 22.5 degrees shown as a whole degree
  EXPECT_EQ(g.cells[16][2], "338");
  EXPECT_TRUE(CanEditWeightCell(t.m, 1, 2, 1));
  EXPECT_FALSE(CanEditWeightCell(t.m, 1, 2, 2));
  EXPECT_FALSE(CanEditWeightCell(t.m, 1, 0, 1));

  // A weight at location 2 is stored at 23 degrees and found there again.
  CommitWeightCell(t.m, 1, g, 2, 1, "5");
  CommitWeightCell(t.m, 1, g, 2, 2, "99");  // the angle column is not editable
  const auto& tw = t.m.RunData.TrialWeights[1];
  EXPECT_FLOAT_EQ(tw.Weight[0], 5);
  EXPECT_FLOAT_EQ(tw.Angle[0], 23);
  EXPECT_EQ(g.cells[2][2], "023");
  WeightGrid again = LayoutGridBPlane(t.m, 1);
  FillGridBPlane(t.m, 1, again);
  EXPECT_EQ(again.cells[2][1], "5.000");
  EXPECT_FLOAT_EQ(tw.Weight[0], 5);
}

// With 10 locations from 0°, row 3 is 72° and row 5 is 144°. A start angle of 10 moves the
// locations to 10, 46, 82 and so on, so neither stored angle is on a location and the fill deletes
// both entries.
TEST(WeightGrid, WeightDeletedWhenTheStartAngleMovesTheLocations) {
  TestProject t(1, 1);
  WeightGrid g = FixedGrid(t.m, 1, 10, 0);
  CommitWeightCell(t.m, 1, g, 3, 1, "4");
  CommitWeightCell(t.m, 1, g, 5, 1, "2");
  ASSERT_FLOAT_EQ(t.m.RunData.TrialWeights[1].Angle[0], 72);

  ASSERT_TRUE(EnterStartAngle(t.m, 1, "10").accepted);
  WeightGrid refilled = LayoutGridBPlane(t.m, 1);
  FillGridBPlane(t.m, 1, refilled);
  for (int r = 1; r < refilled.rows(); ++r) EXPECT_EQ(refilled.cells[r][1], "0.00") << r;
  for (float w : t.m.RunData.TrialWeights[1].Weight) EXPECT_EQ(w, 0.0f);

  // Back at 0 nothing returns: the entries are gone.
  ASSERT_TRUE(EnterStartAngle(t.m, 1, "0").accepted);
  WeightGrid back = LayoutGridBPlane(t.m, 1);
  FillGridBPlane(t.m, 1, back);
  EXPECT_EQ(back.cells[3][1], "0.00");
}

// Twelve locations 30° apart overflow the ten entries. Rows 1 to 10 land in entries 0 to 9, at 0°
// to 270°.
TEST(WeightGrid, OnlyTheFirstTenFixedLocationWeightsAreStored) {
  TestProject t(1, 1);
  WeightGrid g = FixedGrid(t.m, 1, 12, 0);
  for (int r = 1; r <= 12; ++r) CommitWeightCell(t.m, 1, g, r, 1, std::to_string(r));
  const auto& tw = t.m.RunData.TrialWeights[1];
  for (int e = 0; e < 10; ++e) {
    EXPECT_FLOAT_EQ(tw.Weight[e], static_cast<float>(e + 1)) << e;
    EXPECT_FLOAT_EQ(tw.Angle[e], static_cast<float>(e * 30)) << e;
  }
  // Rows 11 and 12 still show what was typed but are not stored; the next
  // refill shows the stored state.
  FillGridBPlane(t.m, 1, g);
  EXPECT_EQ(g.cells[11][1], "0.00");
  EXPECT_EQ(g.cells[10][1], "10.00");
}

// With 10 locations from 0°, the entry at 36° belongs to location 2, so it shows in row 2.
TEST(WeightGrid, FixedFillClearsEmptyAndUnplacedEntries) {
  TestProject t(1, 1);
  t.SetTrialWeight(1, 0, 3, 36);
  t.SetTrialWeight(1, 1, -2, 72);  // not a weight: cleared
  t.SetTrialWeight(1, 2, 6, 40);   // between locations: deleted
  t.SetTrialWeight(1, 3, 0, 180);  // empty entry: angle cleared too
  WeightGrid g = FixedGrid(t.m, 1, 10, 0);
  EXPECT_EQ(g.cells[2][1], "3.000");
  const auto& tw = t.m.RunData.TrialWeights[1];
  EXPECT_FLOAT_EQ(tw.Weight[0], 3);
  for (int e = 1; e < 4; ++e) {
    EXPECT_EQ(tw.Weight[e], 0.0f) << e;
    EXPECT_EQ(tw.Angle[e], 0.0f) << e;
  }
}

// Ten units at 0° plus ten at 90° sum to 14.14 at 45°. With no weights the sum is zero, which
// shows at 090°.
TEST(EffectiveWeight, LabelShowsTheVectorSum) {
  struct Case {
    std::vector<std::pair<float, float>> weights;
    std::string text;
  } const cases[] = {
      {{{10, 0}, {10, 90}}, "Effective Weight:\n14.14   @   045\u00B0 "},
      {{{5, 350}}, "Effective Weight:\n5.000   @   350\u00B0 "},
      {{}, "Effective Weight:\n 0.00   @   090\u00B0 "},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    for (std::size_t i = 0; i < c.weights.size(); ++i)
      t.SetTrialWeight(1, static_cast<int>(i), c.weights[i].first, c.weights[i].second);
    EXPECT_EQ(EffectiveWeightText(t.m, 1), c.text);
  }

  // Two weights meant to cancel leave a tiny vector near 90 degrees, shown
  // in the format of a value near zero; the solution's exact-zero check
  // does not refuse the plane.
  TestProject t(1, 1);
  t.SetTrialWeight(1, 0, 10, 0);
  t.SetTrialWeight(1, 1, 10, 180);
  const PolarVec w = CalcEffWt(t.m, 1).polar;
  EXPECT_GT(w.mag, 0.0f);
  EXPECT_LT(w.mag, 1e-5f);
  EXPECT_EQ(EffectiveWeightText(t.m, 1), "Effective Weight:\n" + FormatMagnitude(w.mag) +
                                             "   @   " + FormatPattern(w.deg, "000") + "\u00B0 ");
  BalanceSolution s;
  CheckEffectiveWeights(t.m, s);
  EXPECT_TRUE(t.ui.messages.empty());
}

// The test project has 2 planes. Clearing every plane stops at PlaneCount, so plane 3's entry is
// left as it was.
TEST(ClearWeights, OnePlaneOrEveryPlane) {
  TestProject t(2, 2);
  for (int p = 1; p <= 3; ++p) t.SetTrialWeight(p, 4, 2, 40);
  ClearTrialWeights(t.m, 1);
  EXPECT_EQ(t.m.RunData.TrialWeights[1].Weight[4], 0.0f);
  EXPECT_EQ(t.m.RunData.TrialWeights[2].Weight[4], 2.0f);
  t.SetTrialWeight(1, 4, 2, 40);
  ClearAllTrialWeights(t.m);
  EXPECT_EQ(t.m.RunData.TrialWeights[1].Weight[4], 0.0f);
  EXPECT_EQ(t.m.RunData.TrialWeights[2].Angle[4], 0.0f);
  EXPECT_EQ(t.m.RunData.TrialWeights[3].Weight[4], 2.0f);  // beyond PlaneCount
}

// LeadingValue reads the number at the start of the text: "30deg" gives 30. IsNumberText accepts
// only text that is wholly a number, with surrounding spaces allowed. Infinite and overflowing
// values such as inf and 1e999 count as no number and read as 0.
TEST(NumberTexts, LeadingValueAndWholeNumbers) {
  struct Case {
    const char* text;
    double leading;
    bool number;
  } const cases[] = {
      {"12.5", 12.5, true}, {" -3 ", -3, true}, {"1e2", 100, true}, {"30deg", 30, false},
      {"abc", 0, false},    {"", 0, false},     {".5", 0.5, true},  {"inf", 0, false},
      {"1e999", 0, false},  {"+.", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingValue(c.text), c.leading) << c.text;
    EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
  }
}

}  // namespace
}  // namespace orvella
