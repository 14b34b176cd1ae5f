// The companion file NAME.balx: the options round trip, keys of other
// versions survive a save, and a file this version cannot read is never
// overwritten.
#include <gtest/gtest.h>

#include "balance/BalanceExtras.h"

#include <algorithm>
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::TestProject;

// Stores the text as the bytes of the companion file in the test's in-memory file store, at the
// path this project's companion uses.
void Put(TestProject& t, const std::string& text) {
  t.files.files["/data/Fan.balx"] = std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(BalanceExtras, OptionsRoundTripAndForeignKeysSurvive) {
  TestProject t(2, 3);
  // "future" is an unknown top-level key and "tolerance" an unknown field inside the known solver
  // section; both must survive the save below.
  Put(t, R"({"format": "orvella-balx", "version": 1, "future": {"x": [1, 2]},)"
         R"( "solver": {"method": "least-squares", "tolerance": 0.5}})");
  BalanceExtras e = LoadBalanceExtras(t.m);
  EXPECT_FALSE(e.solver.minMax);
  e.solver.minMax = true;
  e.solver.maxWeight = {12.5, 0};
  // Comma expressions: three assignments in one statement.
  e.iso.grade = 6.3, e.iso.rotorMassKg = 80, e.iso.radiusMm = {100, 120};
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  // The saved JSON still carries both unknown keys with their original values, beside the newly
  // set options.
  const auto saved = nlohmann::json::parse(t.files.Text("/data/Fan.balx"));
  EXPECT_EQ(saved["future"], nlohmann::json::parse(R"({"x": [1, 2]})"));
  EXPECT_EQ(saved["solver"]["tolerance"], 0.5);
  const BalanceExtras back = LoadBalanceExtras(t.m);
  EXPECT_TRUE(back.solver.minMax);
  EXPECT_EQ(back.solver.maxWeight, (std::vector<double>{12.5, 0}));
  EXPECT_EQ(back.iso.radiusMm, (std::vector<double>{100, 120}));
  EXPECT_DOUBLE_EQ(back.iso.grade, 6.3);
}

TEST(BalanceExtras, UnreadableOrNewerFilesAreLeftAlone) {
  // These are text that is not JSON, a non-object, a wrong format tag, a non-string tag and a
  // higher version. Each is read as defaults, and saving over it is refused.
  const char* const files[] = {
      "not json",
      R"([1, 2, 3])",
      R"({"format": "something-else", "version": 1})",
      R"({"format": 7, "version": 1})",
      R"({"format": "orvella-balx", "version": 2})",
  };
  for (const char* text : files) {
    TestProject t(1, 1);
    Put(t, text);
    EXPECT_FALSE(LoadBalanceExtras(t.m).solver.minMax);
    BalanceExtras e;
    e.solver.minMax = true;
    EXPECT_FALSE(SaveBalanceExtras(t.m, e)) << text;
    // A refused save must leave the file's bytes exactly as they were.
    EXPECT_EQ(t.files.Text("/data/Fan.balx"), text);
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_NE(t.ui.messages[0].find("The balancing options were not saved."), std::string::npos);
  }
}

TEST(BalanceExtras, ValuesOutOfRangeReadAsUnset) {
  TestProject t(2, 2);
  Put(t, R"({"format": "orvella-balx", "version": 1,)"
         R"( "solver": {"method": 3, "max_weight": [-4, "x", null, 7, 1, 1, 1, 1, 1]},)"
         R"( "iso": {"grade": -1, "rotor_mass_kg": "heavy", "radius_mm": 5}})");
  const BalanceExtras e = LoadBalanceExtras(t.m);
  EXPECT_FALSE(e.solver.minMax);
  // Negative, string and null entries read as 0, and only seven of the nine entries come back. A
  // numeric method reads as not min-max.
  EXPECT_EQ(e.solver.maxWeight, (std::vector<double>{0, 0, 0, 7, 1, 1, 1}));
  // A negative grade, a string mass and a non-array radius each read as unset; gramsPerWeightUnit
  // keeps its default of 1.
  EXPECT_EQ(e.iso.grade, 0);
  EXPECT_EQ(e.iso.rotorMassKg, 0);
  EXPECT_TRUE(e.iso.radiusMm.empty());
  EXPECT_EQ(e.iso.gramsPerWeightUnit, 1);
}

TEST(BalanceExtras, AFailedWriteIsTold) {
  TestProject t(1, 1);
  // failWrites makes the file store refuse writes. The message must carry the path and the store's
  // error text.
  t.files.failWrites = true;
  EXPECT_FALSE(SaveBalanceExtras(t.m, BalanceExtras{}));
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0],
            "Unable to save the balancing options in /data/Fan.balx: No space left on device.");
}

// Two planes seen by three channels that disagree, so Goodman's weighting
// moves the least-squares answer; all three channels stay in the solution.
void UnevenThreeByTwo(TestProject& t, int goodman) {
  testing::LinearMachine machine;
  for (int j = 0; j < 3; ++j) {
    machine.v0.push_back(testing::Polar(3.0 + j, 40.0 + 75.0 * j));
    machine.alpha.push_back({testing::Polar(j == 0 ? 0.03 : 0.01 + 0.002 * j, 20.0 + 110.0 * j),
                             testing::Polar(j == 1 ? 0.03 : 0.012 + 0.002 * j, 80.0 + 110.0 * j)});
  }
  machine.trial = {testing::Polar(40, 15), testing::Polar(45, 105)};
  t.Keep(1, false);
  t.Keep(2, false);
  machine.RecordTrialRuns(t);
  // Replacing channel 4's initial reading makes the three positions disagree, so plain and Goodman
  // least squares differ.
  t.SetReading(0, 4, testing::Polar(9, 250));
  t.m.RunData.GoodmanOption = goodman;
}

// Largest predicted residual magnitude over the three positions, the figure min-max tries to
// lower.
double Worst(const BalanceSolution& s) {
  double worst = 0;
  for (int j = 1; j <= 3; ++j) worst = std::max<double>(worst, s.ExpectedResults[j].mag);
  return worst;
}

// With both options on, the min-max solver sets Goodman's weighting aside
// and says so: the least-squares figure it is compared with is plain least
// squares (not Goodman's), the project's option is left as it was, and the
// report names the choice. With min-max off Goodman's answer stands.
TEST(BalanceExtras, MinMaxSetsGoodmanAsideAndSaysSo) {
  TestProject plainProject(2, 3);
  UnevenThreeByTwo(plainProject, 0);
  BalanceSolution plain;
  ASSERT_TRUE(CalcBalanceSolution(plainProject.m, plain));
  TestProject goodmanProject(2, 3);
  UnevenThreeByTwo(goodmanProject, 1);
  BalanceSolution goodman;
  ASSERT_TRUE(CalcBalanceSolution(goodmanProject.m, goodman));
  // Guards the test's premise: Goodman must move the worst residual by more than 0.01, or the
  // comparison below would prove nothing.
  ASSERT_GT(std::fabs(Worst(plain) - Worst(goodman)), 0.01);  // the fixture shows the fault

  const char* const line = "Goodman weighting not used: the worst sensor is minimised instead";
  for (const bool minMax : {false, true}) {
    TestProject t(2, 3);
    UnevenThreeByTwo(t, 1);
    BalanceExtras e;
    e.solver.minMax = minMax;
    e.solver.maxWeight = {1000, 0};  // far above the corrections: options used, nothing scaled
    BalanceSolution s;
    SolverOutcome outcome;
    ASSERT_TRUE(CalcSolutionWithExtras(t.m, s, e, outcome));
    // The project's GoodmanOption stays 1 even when min-max sets the weighting aside.
    EXPECT_EQ(t.m.RunData.GoodmanOption, 1);
    const std::string section = ExtrasReportSections(t.m, s, e, outcome);
    if (minMax) {
      // With min-max on, the comparison figure is plain least squares, and the worst residual must
      // not exceed Goodman's.
      EXPECT_NEAR(outcome.leastSquaresWorst, Worst(plain), 1e-4);
      EXPECT_LE(outcome.worst, Worst(goodman) + 1e-6);
      EXPECT_NE(section.find(std::string(line) + "\r\n"), std::string::npos) << section;
    } else {
      EXPECT_NEAR(outcome.leastSquaresWorst, Worst(goodman), 1e-4);
      EXPECT_EQ(section.find(line), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

// Sensor weights, general and per speed, go to the companion and back; a
// companion without them gains no keys, and unreadable entries weigh 1.
TEST(BalanceExtras, SensorWeightsRoundTrip) {
  testing::TestProject t(2, 3);
  BalanceExtras e;
  // Saving default options writes no sensor_weight key.
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  EXPECT_FALSE(
      nlohmann::json::parse(t.files.Text("/data/Fan.balx"))["solver"].contains("sensor_weight"));
  // A negative entry reads back as 1 and 0 is kept; the list is padded with 1 up to eight entries.
  e.solver.sensorWeight = {-1, 2, 0};
  // For speed 2, non-negative entries override the general list. The −1 entries fall back to it,
  // giving 1 and 2.
  e.solver.speedSensorWeight[2] = {-1, -1, 1, 0.5};
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  const BalanceExtras back = LoadBalanceExtras(t.m);
  EXPECT_EQ(back.solver.SensorWeightsFor(1), (std::vector<double>{1, 2, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(back.solver.SensorWeightsFor(2), (std::vector<double>{1, 2, 1, 0.5, 1, 1, 1, 1}));
  EXPECT_TRUE(back.solver.Weighted());

  t.files.files["/data/Fan.balx"].clear();
  const std::string text =
      R"({"format": "orvella-balx", "version": 1, "solver": {"sensor_weight": [3, -2, "x"],)"
      R"( "sensor_weight_by_speed": {"one": [0], "01": [0], "3": [0]}}})";
  t.files.files["/data/Fan.balx"] = std::vector<std::uint8_t>(text.begin(), text.end());
  const BalanceExtras odd = LoadBalanceExtras(t.m);
  EXPECT_EQ(odd.solver.SensorWeightsFor(1), (std::vector<double>{3, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(odd.solver.speedSensorWeight.size(), 1u);
  EXPECT_EQ(odd.solver.SensorWeightsFor(3)[0], 0);
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

TEST(BalanceExtras, PiecesRoundTripAndLeaveWhenCleared) {
  testing::TestProject t(2, 3);
  BalanceExtras e;
  // Four masses and two per hole; plane 1 has 36 holes offset by 5 degrees, and plane 2 is default
  // with 0 holes.
  e.pieces = PieceOptions{{2, 5, 10, 20}, 2, {PiecePlane{36, 5}, PiecePlane{}}};
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  const BalanceExtras back = LoadBalanceExtras(t.m);
  ASSERT_TRUE(back.pieces.has_value());
  EXPECT_EQ(back.pieces->masses, (std::vector<double>{2, 5, 10, 20}));
  EXPECT_EQ(back.pieces->perHole, 2);
  ASSERT_EQ(back.pieces->planes.size(), 2u);
  EXPECT_EQ(back.pieces->planes[0].holes, 36);
  EXPECT_EQ(back.pieces->planes[0].offsetDegrees, 5);
  EXPECT_EQ(back.pieces->planes[1].holes, 0);
  // Clearing pieces removes the key on the next save, and a reload then has no pieces.
  e.pieces.reset();
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  EXPECT_FALSE(nlohmann::json::parse(t.files.Text("/data/Fan.balx")).contains("pieces"));
  EXPECT_FALSE(LoadBalanceExtras(t.m).pieces.has_value());
}

}  // namespace
}  // namespace orvella
