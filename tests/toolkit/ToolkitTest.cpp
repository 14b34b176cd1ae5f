// The toolkit calculators against worked examples, in both unit systems, and
// the entry and load-range checks of their inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "balance/VectorMath.h"
#include "toolkit/core/Toolkit.h"
#include "toolkit/core/ToolkitFields.h"

namespace orvella {
namespace {

// A toolkit whose inputs are the defaults a zeroed window-layout block opens with.
struct ToolkitFixture : ::testing::Test {
  // CheckToolkitLoadRanges puts a default into every field outside its load range, so each test
  // starts from the inputs a zeroed window-layout block opens with; state and ui are declared
  // before tk, which works on state directly, so later writes to state reach every calculation.
  ToolkitFixture() { CheckToolkitLoadRanges(state); }
  ToolkitState state;
  RecordingOperator ui;
  Toolkit tk{state, ui};

  // Only the unit index and labels change and inputs are never converted, so a test sets units
  // first and then values already in that system's units.
  void Units(int units) {
    state.ToolkitUnits = static_cast<Integer>(units);
    tk.SetUnitLabels();
  }
};

// One worked example: units is 0 for English and 1 for metric labels, set writes the inputs over
// the defaults, and group is what RecalcToolkit is asked to recalculate.
struct Example {
  const char* name;
  int units;
  std::function<void(ToolkitState&)> set;
  int group;
  // A pointer to the Toolkit text member to compare, read as tk.*result, so one table covers every
  // calculator's output.
  std::string Toolkit::*result;
  const char* expected;
};

// gtest finds this to describe a parameter in failure output; only the name is printed, the
// std::function having nothing readable to show.
void PrintTo(const Example& e, std::ostream* os) {
  *os << e.name;
}

class CalculatorExamples : public ToolkitFixture, public ::testing::WithParamInterface<Example> {};

TEST_P(CalculatorExamples, ShowTheExpectedText) {
  const Example& e = GetParam();
  Units(e.units);
  e.set(state);
  tk.RecalcToolkit(e.group);
  EXPECT_EQ(tk.*e.result, e.expected);
  // Any message box the toolkit raises is recorded in ui, so every worked example must compute
  // without one.
  EXPECT_TRUE(ui.messages.empty());
}

// Expected texts are exact: results keep four significant figures, zero shows as " 0.00", angles
// as three whole-degree digits, and lines break with "\r\n".
const Example kExamples[] = {
    // 0.5 in hole, 0.5 in deep in steel: (pi 0.0625 0.349775 + pi/3 0.0625 0.150225) 4.5056.
    {"DrillWeightEnglish", 0,
     [](ToolkitState& s) { s.DrillMode = 1, s.DrillDiameter = 0.5f, s.DrillDepth = 0.5f; },
     kDrillGroup, &Toolkit::DrillText, "Weight  (oz):  0.3537"},
    {"DrillWeightMetric", 1,
     [](ToolkitState& s) { s.DrillMode = 1, s.DrillDiameter = 1.27f, s.DrillDepth = 1.27f; },
     kDrillGroup, &Toolkit::DrillText, "Weight  (gr):  10.03"},
    {"DrillDepthOfThatWeight", 0,
     [](ToolkitState& s) { s.DrillMode = 0, s.DrillDiameter = 0.5f, s.DrillWeight = 0.353741f; },
     kDrillGroup, &Toolkit::DrillText, "Drill Depth  (in):  0.5000"},
    {"DrillDepthMetric", 1,
     [](ToolkitState& s) { s.DrillMode = 0, s.DrillDiameter = 1.27f, s.DrillWeight = 10.0286f; },
     kDrillGroup, &Toolkit::DrillText, "Drill Depth  (cm):  1.270"},
    {"TrialWeightFromRotor", 0,
     [](ToolkitState& s) {
       s.TrialMode = 0, s.TrialRotorWeight = 1000, s.TrialRadius = 10, s.TrialSpeed = 3600;
     },
     kTrialGroup, &Toolkit::TrialText, "Trial Weight  (oz):  0.2180"},
    {"TrialWeightFromRotorMetric", 1,
     [](ToolkitState& s) {
       // The same rotor in kilograms and centimetres: 0.2180 oz x 28.35 = 6.18 gr, shown 6.179.
       s.TrialMode = 0, s.TrialRotorWeight = 453.6f, s.TrialRadius = 25.4f, s.TrialSpeed = 3600;
     },
     kTrialGroup, &Toolkit::TrialText, "Trial Weight  (gr):  6.179"},
    {"CentrifugalForce", 0,
     [](ToolkitState& s) {
       s.TrialMode = 1, s.TrialWeight = 1, s.TrialRadius = 1, s.TrialSpeed = 3600;
     },
     kTrialGroup, &Toolkit::TrialText, "Centrifugal Force  (lbf):  22.94"},
    {"CentrifugalForceMetric", 1,
     [](ToolkitState& s) {
       // 28.35 gr at 2.54 cm is the English example's 1 oz at 1 in, so 22.94 lbf x 4.448 N per lbf
       // = 102.0 N.
       s.TrialMode = 1, s.TrialWeight = 28.35f, s.TrialRadius = 2.54f, s.TrialSpeed = 3600;
     },
     kTrialGroup, &Toolkit::TrialText, "Centrifugal Force  (N):  102.0"},
    {"TrialWeightZeroSpeed", 0, [](ToolkitState& s) { s.TrialMode = 0, s.TrialSpeed = 0; },
     kTrialGroup, &Toolkit::TrialText, "Trial Weight  (oz):   0.00"},
    {"Tolerance", 0,
     [](ToolkitState& s) {
       // Grade index 3 is grade 2.5, the value an out-of-range stored index loads as in
       // OutOfRangeValuesTakeTheirDefaults.
       s.ToolkitGrade = 3, s.ToleranceRotorWeight = 1000, s.ToleranceSpeed = 3600;
     },
     kToleranceGroup, &Toolkit::ToleranceText,
     "Upper Limit Rigid Frames  (oz-in):  4.097\r\n\r\nLower Limit Flexible Frames  (oz-in):  "
     "1.639"},
    // 453.6 kg is 1000 lb; 4.097 oz-in is 4.097 x 28.35 x 2.54 gr-cm.
    {"ToleranceMetric", 1,
     [](ToolkitState& s) {
       s.ToolkitGrade = 3, s.ToleranceRotorWeight = 453.6f, s.ToleranceSpeed = 3600;
     },
     kToleranceGroup, &Toolkit::ToleranceText,
     "Upper Limit Rigid Frames  (gr-cm):  295.0\r\n\r\nLower Limit Flexible Frames  (gr-cm):  "
     "118.0"},
    {"ToleranceZeroSpeed", 0, [](ToolkitState& s) { s.ToleranceSpeed = 0; }, kToleranceGroup,
     &Toolkit::ToleranceText,
     "Upper Limit Rigid Frames  (oz-in):   0.00\r\n\r\nLower Limit Flexible Frames  (oz-in):   "
     "0.00"},
    {"SplitSpread", 0,
     [](ToolkitState& s) {
       // The expected weights equal 10 sin 20 / sin 30 = 6.840 and 10 sin 10 / sin 30 = 3.473,
       // both proportional to the effective weight.
       s.SplitMode = 0, s.SplitEffectiveWeight = 10, s.SplitClosestAngle = 10,
       s.SplitSpreadAngle = 30;
     },
     kSplitGroup, &Toolkit::SplitText, " W1  (oz):  6.840\r\n\r\n W2  (oz):  3.473"},
    {"SplitSpreadMetricLabelsOnly", 1,
     [](ToolkitState& s) {
       // Since the split weights are proportional to the effective weight, metric units change
       // only the label.
       s.SplitMode = 0, s.SplitEffectiveWeight = 10, s.SplitClosestAngle = 10,
       s.SplitSpreadAngle = 30;
     },
     kSplitGroup, &Toolkit::SplitText, " W1  (gr):  6.840\r\n\r\n W2  (gr):  3.473"},
    {"SplitZeroSpread", 0, [](ToolkitState& s) { s.SplitMode = 0, s.SplitSpreadAngle = 0; },
     kSplitGroup, &Toolkit::SplitText, " W1  (oz):   0.00\r\n\r\n W2  (oz):   0.00"},
    {"SplitEvenWeights", 0,
     [](ToolkitState& s) {
       // Two weights of 8 give 10 when each sits acos(10 / 16) = 51.3 degrees either side of angle
       // 0, shown as 051 and 360 - 51 = 309.
       s.SplitMode = 1, s.SplitBalanceWeight = 8, s.SplitEffectiveWeight = 10,
       s.SplitEffectiveAngle = 0;
     },
     kSplitGroup, &Toolkit::SplitText, " Wt.1 Angle:  309 \u00B0\r\n\r\n Wt.2 Angle:  051 \u00B0"},
    {"SplitEvenWeightsTooSmall", 0,
     [](ToolkitState& s) {
       s.SplitMode = 1, s.SplitBalanceWeight = 5, s.SplitEffectiveWeight = 10;
     },
     kSplitGroup, &Toolkit::SplitText, "Solution Not Possible\r\nW1 + W2 < Effective Weight"},
    {"ResolveTwoWeights", 0,
     [](ToolkitState& s) {
       // 1 at 0 plus 1 at 90 sum to (1, 1): sqrt 2 = 1.414 at 45 degrees.
       s.ResolveWeights[0] = 1, s.ResolveAngles[0] = 0;
       s.ResolveWeights[1] = 1, s.ResolveAngles[1] = 90;
     },
     kResolveGroup, &Toolkit::ResolvedText, "Effective Weight:\r\n1.414 oz  @  045\u00B0"},
    {"ResolveOneWeight", 1,
     [](ToolkitState& s) { s.ResolveWeights[4] = 2, s.ResolveAngles[4] = 270; }, kResolveGroup,
     &Toolkit::ResolvedText, "Effective Weight:\r\n2.000 gr  @  270\u00B0"},
    {"ResolveNothing", 0, [](ToolkitState&) {}, kResolveGroup, &Toolkit::ResolvedText,
     "Effective Weight:\r\n 0.00 oz  @  090\u00B0"},
    {"ChordFromAngle", 0,
     [](ToolkitState& s) { s.ChordMode = 0, s.ChordRadius = 1, s.ChordValues[0] = 60; },
     kChordGroup, &Toolkit::ChordText, "Chord  (in):  1.000\r\n\r\nArc  (in):  1.047"},
    {"ChordFromAngleMetric", 1,
     [](ToolkitState& s) { s.ChordMode = 0, s.ChordRadius = 1, s.ChordValues[0] = 60; },
     kChordGroup, &Toolkit::ChordText, "Chord  (cm):  1.000\r\n\r\nArc  (cm):  1.047"},
    {"AngleFromChord", 0,
     [](ToolkitState& s) { s.ChordMode = 1, s.ChordRadius = 1, s.ChordValues[1] = 1; }, kChordGroup,
     &Toolkit::ChordText, "Angle  (\u00B0):  060\r\n\r\nArc  (in):  1.049"},
    {"AngleFromChordOfDiameter", 0,
     [](ToolkitState& s) { s.ChordMode = 1, s.ChordRadius = 1, s.ChordValues[1] = 3; }, kChordGroup,
     &Toolkit::ChordText, "Angle  (\u00B0):  180\r\n\r\nArc  (in):  3.142"},
    {"AngleFromChordZeroRadius", 0,
     [](ToolkitState& s) { s.ChordMode = 1, s.ChordRadius = 0, s.ChordValues[1] = 1; }, kChordGroup,
     &Toolkit::ChordText, "Angle  (\u00B0):  000\r\n\r\nArc  (in):   0.00"},
    {"ChordFromArc", 0,
     [](ToolkitState& s) { s.ChordMode = 2, s.ChordRadius = 1, s.ChordValues[2] = 1.0472f; },
     kChordGroup, &Toolkit::ChordText, "Chord  (in):  1.000\r\n\r\nAngle  (\u00B0):  060"},
    {"ChordFromArcZeroRadius", 0,
     [](ToolkitState& s) { s.ChordMode = 2, s.ChordRadius = 0, s.ChordValues[2] = 1; }, kChordGroup,
     &Toolkit::ChordText, "Chord  (in):   0.00\r\n\r\nAngle  (\u00B0):  000"},
    // A quarter circle of radius 1: 2 sin 45 / (pi/2) = 0.9003 of the strip acts.
    {"ArcWeight", 0,
     [](ToolkitState& s) {
       s.ArcMode = 0, s.ArcRadius = 1, s.ArcLength = 1.5707963f, s.ArcWeight = 1;
     },
     kArcGroup, &Toolkit::ArcText,
     "Effective Weight  (oz):  0.9003\r\n\r\nDegrees of Arc  (\u00B0):  090"},
    {"ArcWeightZeroRadius", 0, [](ToolkitState& s) { s.ArcMode = 0, s.ArcRadius = 0; }, kArcGroup,
     &Toolkit::ArcText, "Effective Weight  (oz):   0.00\r\n\r\nDegrees of Arc  (\u00B0):  000"},
    {"ArcLengthBeyond170Degrees", 0,
     [](ToolkitState& s) {
       // 5 oz effective would need more than 170 degrees of strip here, so the result is the
       // invalid-calculation text instead of a length.
       s.ArcMode = 1, s.ArcRadius = 1, s.ArcWeightPerLength = 1, s.ArcWeight = 5;
     },
     kArcGroup, &Toolkit::ArcText, "--- Invalid Calculation --- \r\n  Degrees of Arc > 170 \u00B0"},
    {"ArcLengthOfNothing", 0,
     [](ToolkitState& s) {
       // Nothing to place: length, weight and angle all show zero.
       s.ArcMode = 1, s.ArcRadius = 1, s.ArcWeightPerLength = 1, s.ArcWeight = 0;
     },
     kArcGroup, &Toolkit::ArcText,
     "Arc Length  (in):   0.00\r\nArc Weight  (oz):   0.00\r\nDegrees of Arc  (\u00B0):  000"},
    // Radius 10, 1 oz per inch: 1.4 oz effective needs just over 8 degrees of strip.
    {"ArcLength", 0,
     [](ToolkitState& s) {
       s.ArcMode = 1, s.ArcRadius = 10, s.ArcWeightPerLength = 1, s.ArcWeight = 1.4f;
     },
     kArcGroup, &Toolkit::ArcText,
     "Arc Length  (in):  1.431\r\nArc Weight  (oz):  1.431\r\nDegrees of Arc  (\u00B0):  008"},
    {"FlatWeight", 0,
     [](ToolkitState& s) {
       // Steel at 4.5056 oz per cubic inch, as in the drill example: 1 x 2 x 3 = 6 cubic inches is
       // 27.03 oz.
       s.ToolkitStockShape = 0, s.FlatMode = 0, s.FlatLength = 1, s.FlatWidth = 2, s.FlatHeight = 3;
     },
     kStockGroup, &Toolkit::FlatText, "Weight  (oz):  27.03"},
    {"FlatLength", 0,
     [](ToolkitState& s) {
       // The inverse: 27.04 / 27.03 = 1.0004 in, shown 1.000.
       s.ToolkitStockShape = 0, s.FlatMode = 1, s.FlatWeight = 27.04f, s.FlatWidth = 2,
       s.FlatHeight = 3;
     },
     kStockGroup, &Toolkit::FlatText, "Length:  (in):  1.000"},
    {"RoundWeightAluminumMetric", 1,
     [](ToolkitState& s) {
       s.ToolkitMaterial = 1, s.ToolkitStockShape = 1, s.RoundMode = 0, s.RoundDiameter = 2.54f,
       s.RoundLength = 2.54f;
     },
     // pi/4 cubic inch of aluminium: 1.2421 oz = 35.21 gr.
     kStockGroup, &Toolkit::RoundText, "Weight  (gr):  35.21"},
    {"RoundLength", 0,
     [](ToolkitState& s) {
       // A 2 in round bar holds pi cubic inches per inch, 14.155 oz of steel, so 14.16 oz is 1.000
       // in.
       s.ToolkitStockShape = 1, s.RoundMode = 1, s.RoundDiameter = 2, s.RoundWeight = 14.16f;
     },
     kStockGroup, &Toolkit::RoundText, "Length:  (in):  1.000"},
};

// Names each instance after its example, so the names must stay unique and made of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Toolkit, CalculatorExamples, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// V1 minus V2: 1 at 0 less 0.1 at 90 is (1, -0.1), length 1.005 at -5.7 degrees, shown as 354; 1
// at 90 less 1 at 270 is 2 at 90.
TEST_F(ToolkitFixture, RunoutSubtractsTheSlowRollVector) {
  struct Case {
    float a1, p1, a2, p2;
    const char *amp, *phase;
  } cases[] = {
      {1, 0, 0.1f, 90, "1.005", "354"},
      {1, 0, 0, 0, "1.000", "000"},
      {0, 0, 0, 0, " 0.00", "090"},  // the zero vector: X = 0 and Y >= 0 give 90 degrees
      {1, 90, 1, 270, "2.000", "090"},
  };
  for (const auto& c : cases) {
    state.RunoutV1Amp = c.a1, state.RunoutV1Phase = c.p1;
    state.RunoutV2Amp = c.a2, state.RunoutV2Phase = c.p2;
    tk.CalcRunout();
    EXPECT_EQ(tk.RunoutAmpText, c.amp) << c.a1 << "@" << c.p1 << " - " << c.a2 << "@" << c.p2;
    EXPECT_EQ(tk.RunoutPhaseText, c.phase) << c.a1 << "@" << c.p1 << " - " << c.a2 << "@" << c.p2;
  }
}

// Each depth is turned into a weight and back, so the inverse is checked inside the point cone,
// exactly at its height and along the cylinder above it.
TEST_F(ToolkitFixture, DrillDepthInvertsDrillWeightAboveAndBelowTheCone) {
  // 0.5 in hole: the point cone is 0.150225 in high; 0.1 in is inside it.
  for (float depth : {0.5f, 0.1f, 0.150225f, 2.0f}) {
    state.DrillDiameter = 0.5f;
    state.DrillDepth = depth;
    state.DrillMode = 1;
    tk.RecalcToolkit(kDrillGroup);
    const std::string weightText = tk.DrillText;
    // The weight is parsed from the shown text after the colon, so the round trip passes through
    // its four-figure rounding, which the relative tolerance of depth x 2e-3 absorbs.
    state.DrillWeight =
        static_cast<Single>(LeadingNumber(weightText.substr(weightText.find(":") + 1)));
    state.DrillMode = 0;
    tk.RecalcToolkit(kDrillGroup);
    const double back = LeadingNumber(tk.DrillText.substr(tk.DrillText.find(":") + 1));
    EXPECT_NEAR(back, depth, depth * 2e-3) << depth;
  }
}

TEST_F(ToolkitFixture, ResolvedWeightFeedsTheSplitCalculator) {
  state.ResolveWeights[0] = 1, state.ResolveAngles[0] = 0;
  state.ResolveWeights[1] = 1, state.ResolveAngles[1] = 90;
  state.SplitMode = 0, state.SplitClosestAngle = 10, state.SplitSpreadAngle = 30;
  // The split text is computed from sqrt 2 rather than the default 10, so a full recalculation
  // resolves before it splits and writes SplitEffectiveWeight and SplitEffectiveAngle into state:
  // 6.840 x 0.1414 = 0.9674.
  tk.RecalcToolkit(kAllCalculators);
  EXPECT_NEAR(state.SplitEffectiveWeight, std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(state.SplitEffectiveAngle, 45, 1e-4);
  EXPECT_EQ(tk.SplitText, " W1  (oz):  0.9674\r\n\r\n W2  (oz):  0.4912");
}

TEST_F(ToolkitFixture, UnitSystemRelabelsWithoutConvertingInputs) {
  state.TrialMode = 1, state.TrialWeight = 1, state.TrialRadius = 1, state.TrialSpeed = 3600;
  Units(1);
  EXPECT_EQ(tk.LengthLabel, "  (cm):  ");
  EXPECT_EQ(tk.AngleLabel, "  (\u00B0):  ");
  EXPECT_EQ(tk.SmallWeightLabel, "  (gr):  ");
  EXPECT_EQ(tk.WeightLabel, "  (kgs):  ");
  EXPECT_EQ(tk.UnbalanceLabel, "  (gr-cm):  ");
  EXPECT_EQ(tk.ForceLabel, "  (N):  ");
  EXPECT_EQ(tk.SpeedLabel, "  (rpm):  ");
  // 28.35 grams per ounce, the factor between the two small-weight units.
  EXPECT_FLOAT_EQ(tk.SmallWeightFactor, 28.35f);
  tk.RecalcToolkit(kAllCalculators);
  // 1 g at 1 cm: 22.9392 / (28.35 x 2.54) lbf = 0.3186 lbf = 1.417 N.
  EXPECT_EQ(tk.TrialText, "Centrifugal Force  (N):  1.417");
  EXPECT_EQ(state.TrialWeight, 1);
  EXPECT_EQ(state.TrialRadius, 1);
  Units(0);
  EXPECT_EQ(tk.UnbalanceLabel, "  (oz-in):  ");
  EXPECT_EQ(tk.ForceLabel, "  (lbf):  ");
}

// Of the calculators called here, only runout fills its text while Loading is set, and the
// resolver leaves its outputs in state alone.
TEST_F(ToolkitFixture, LoadingSilencesEveryCalculatorButRunout) {
  state.RunoutV1Amp = 1, state.RunoutV2Amp = 0.1f, state.RunoutV2Phase = 90;
  tk.Loading = true;
  tk.RecalcToolkit(kAllCalculators);
  tk.CalcTolerance();
  tk.CalcArcLength();
  EXPECT_TRUE(tk.ToleranceText.empty());
  EXPECT_TRUE(tk.ArcText.empty());
  EXPECT_TRUE(tk.ResolvedText.empty());
  EXPECT_EQ(state.SplitEffectiveWeight, 10);  // not overwritten by the resolver
  tk.CalcRunout();
  EXPECT_EQ(tk.RunoutAmpText, "1.005");
  tk.Loading = false;
  tk.RecalcToolkit(9);
  EXPECT_TRUE(tk.ToleranceText.empty());
}

TEST_F(ToolkitFixture, DensityFollowsTheMaterialAndIgnoresBadIndices) {
  for (int m = 0; m < 5; ++m) {
    state.ToolkitMaterial = static_cast<Integer>(m);
    tk.SetDensity();
    EXPECT_EQ(tk.Density, MaterialTable[m].density);
  }
  // The loop ends on material 4; with the out-of-range index 9 a stock recalculation keeps that
  // Density.
  state.ToolkitMaterial = 9;
  tk.RecalcToolkit(kStockGroup);
  EXPECT_EQ(tk.Density, MaterialTable[4].density);
  // Indices 0 and 5 both load as themselves; GradeText gives their grades, 40 and 0.4.
  EXPECT_EQ(GradeText(0), "40.0");
  EXPECT_EQ(GradeText(5), "0.4");
}

// Text is read for its leading number: "" and "abc" read as 0, which every range from 0 accepts,
// and "12.5mm" as 12.5. Bounds are inclusive; a refusal leaves the target at 7 and shows exactly
// one message.
TEST_F(ToolkitFixture, ValidateEntryAcceptsTheRangeAndRefusesTheRest) {
  struct Case {
    const char* text;
    double min, max;
    bool accepted;
    float stored;
  } cases[] = {
      {"5", 0, 10000, true, 5},         {"  12.5mm", 0, 10000, true, 12.5f},
      {"", 0, 10000, true, 0},          {"abc", 0, 10000, true, 0},
      {"1e3", 0, 10000, true, 1000},    {".5", 0, 360, true, 0.5f},
      {"10000", 0, 10000, true, 10000}, {"0", 0, 10000, true, 0},
      {"10000.01", 0, 10000, false, 7}, {"-3", 0, 10000, false, 7},
      {"400", 0, 360, false, 7},        {"1e39", 0, 1000000, false, 7},
  };
  for (const auto& c : cases) {
    Single target = 7;
    ui.messages.clear();
    EXPECT_EQ(tk.ValidateEntry(c.text, c.min, c.max, target), c.accepted) << c.text;
    EXPECT_EQ(target, c.stored) << c.text;
    EXPECT_EQ(ui.messages.size(), c.accepted ? 0u : 1u) << c.text;
  }
  // The range's maximum is shown in four significant figures: 10000 as "10000.", 360 as "360.0",
  // and 1000000, wider, as "1.000E+06"; the minimum 0 shows as " 0.00".
  Single target = 0;
  ui.messages.clear();
  tk.ValidateEntry("10001", 0, 10000, target);
  tk.ValidateEntry("361", 0, 360, target);
  tk.ValidateEntry("2e6", 0, 1000000, target);
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0], "Invalid Value Entered\r\n(  0.00 < Value < 10000. )");
  EXPECT_EQ(ui.messages[1], "Invalid Value Entered\r\n(  0.00 < Value < 360.0 )");
  EXPECT_EQ(ui.messages[2], "Invalid Value Entered\r\n(  0.00 < Value < 1.000E+06 )");
}

TEST(ToolkitLoadRanges, ZeroedBlockOpensWithTheDefaults) {
  ToolkitState s;  // every field 0, as a window-layout file without a toolkit block
  CheckToolkitLoadRanges(s);
  EXPECT_EQ(s.ToolkitGrade, 0);  // 0 is a valid grade index (G 40)
  EXPECT_EQ(s.ToolkitMaterial, 0);
  EXPECT_EQ(s.ChordMode, 0);
  // Inclusive lower bounds: a stored 0 stays.
  EXPECT_EQ(s.RunoutV1Amp, 0);
  EXPECT_EQ(s.RunoutV2Amp, 0);
  EXPECT_EQ(s.RunoutV2Phase, 0);
  // ChordRadius, speeds, rotor weights and similar fields exclude 0 from their range, so a stored
  // 0 takes the default.
  EXPECT_EQ(s.ChordRadius, 1);
  EXPECT_EQ(s.ChordValues[0], 0);
  // ChordValues[0] keeps 0 while elements 1 and 2 take 1, so the elements of one array can load
  // differently.
  EXPECT_EQ(s.ChordValues[1], 1);
  EXPECT_EQ(s.ChordValues[2], 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.ResolveWeights[i], 0);
  EXPECT_EQ(s.TrialRotorWeight, 1);
  EXPECT_EQ(s.TrialSpeed, 3600);
  EXPECT_EQ(s.ToleranceRotorWeight, 1000);
  EXPECT_EQ(s.ToleranceSpeed, 3600);
  EXPECT_EQ(s.SplitClosestAngle, 10);
  EXPECT_EQ(s.SplitSpreadAngle, 30);
  EXPECT_EQ(s.SplitEffectiveWeight, 10);
  EXPECT_EQ(s.SplitBalanceWeight, 8);
  EXPECT_EQ(s.SplitEffectiveAngle, 0);
  EXPECT_EQ(s.DrillDiameter, 1);
  EXPECT_EQ(s.ArcWeightPerLength, 1);
  EXPECT_EQ(s.FlatWeight, 1);
  EXPECT_EQ(s.TrialWeight, 1);
}

// Each case starts from a loaded default state, overwrites one field and reloads: a NaN takes its
// default, upper bounds are inclusive (1000000, 360), a load range can be wider than the entry
// range, and the default taken, such as RunoutV1Amp's 1, need not be what a zeroed block kept.
TEST(ToolkitLoadRanges, OutOfRangeValuesTakeTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* field;
    double stored, loaded;
  } cases[] = {
      {"ToolkitGrade", 7, 3},
      {"ToolkitGrade", -1, 3},
      {"ToolkitGrade", 5, 5},
      {"ChordMode", 3, 0},
      {"ChordMode", 2, 2},
      {"ToleranceSpeed", 0, 3600},
      {"ToleranceSpeed", 2000000, 3600},
      {"ToleranceSpeed", 1000000, 1000000},
      {"TrialSpeed", 500000, 500000},  // load range wider than the entry range
      {"ChordRadius", 0, 1},
      {"ChordRadius", -2, 1},
      {"SplitSpreadAngle", 361, 30},
      {"RunoutV2Phase", 360, 360},
      {"RunoutV2Phase", nan, 90},
      {"RunoutV1Amp", -1, 1.0},
      {"RunoutV2Amp", 20000, 0.1},
      {"ResolveAngles[9]", 360.5, 0},
      {"ResolveWeights[3]", 2, 2},
  };
  for (const auto& c : cases) {
    ToolkitState s;
    CheckToolkitLoadRanges(s);
    // FindToolkitField takes the stored name, with array elements as name[index], and returns
    // nullptr for an unknown name; a field gives either a single accessor for Single values or an
    // integer one for Integer values.
    const ToolkitField* f = FindToolkitField(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    if (f->single) {
      *f->single(s) = static_cast<Single>(c.stored);
      CheckToolkitLoadRanges(s);
      EXPECT_EQ(*f->single(s), static_cast<Single>(c.loaded)) << c.field << "=" << c.stored;
    } else {
      *f->integer(s) = static_cast<Integer>(c.stored);
      CheckToolkitLoadRanges(s);
      EXPECT_EQ(*f->integer(s), c.loaded) << c.field << "=" << c.stored;
    }
  }
  EXPECT_EQ(FindToolkitField("NoSuchField"), nullptr);
  EXPECT_EQ(ToolkitFields().size(), 64u);  // the stored block, arrays by element
}

}  // namespace
}  // namespace orvella
