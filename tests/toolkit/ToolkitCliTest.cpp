// `orvella-cli toolkit`: fields by name through the entry check, defaults for
// the rest, and the result texts with "\n" line breaks.
#include <gtest/gtest.h>

#include "cli/CliSupport.h"
#include "cli/ToolkitCommands.h"

namespace orvella::cli {
namespace {

// Each request is a calculator name, FIELD=VALUE settings and optional further items: "metric"
// switches units, a later 1 in the stock case gives the aluminium weight of the calculator tests,
// and a grade index of 0 (grade 40) in the tolerance case scales the default grade 2.5 limits by
// 40 / 2.5 = 16.
TEST(ToolkitCommand, PrintsTheCalculatorsResult) {
  struct Case {
    ToolkitRequest request;
    const char* expected;
  } cases[] = {
      {{"drill", {"DrillMode=1", "DrillDiameter=0.5", "DrillDepth=0.5"}}, "Weight  (oz):  0.3537"},
      {{"drill", {"DrillMode=1", "DrillDiameter=1.27", "DrillDepth=1.27"}, "metric"},
       "Weight  (gr):  10.03"},
      // The defaults: V1 1 at 0, V2 0.1 at 90.
      {{"runout", {}}, "1.005 | 354"},
      {{"runout", {"RunoutV1Amp=2", "RunoutV2Amp=0"}}, "2.000 | 000"},
      {{"resolve", {"ResolveWeights[0]=1", "ResolveWeights[1]=1", "ResolveAngles[1]=90"}},
       "Effective Weight:\n1.414 oz  @  045\u00B0"},
      // Default grade 2.5, 1000 lbs, 3600 rpm.
      {{"tolerance", {}},
       "Upper Limit Rigid Frames  (oz-in):  4.097\n\nLower Limit Flexible Frames  (oz-in):  1.639"},
      {{"tolerance", {}, std::nullopt, std::nullopt, 0},
       "Upper Limit Rigid Frames  (oz-in):  65.56\n\nLower Limit Flexible Frames  (oz-in):  26.22"},
      {{"trial", {"TrialRotorWeight=1000", "TrialRadius=10"}}, "Trial Weight  (oz):  0.2180"},
      {{"split", {}}, " W1  (oz):  6.840\n\n W2  (oz):  3.473"},
      {{"split", {"SplitMode=1"}}, " Wt.1 Angle:  309 \u00B0\n\n Wt.2 Angle:  051 \u00B0"},
      {{"chord", {"ChordValues[0]=60"}}, "Chord  (in):  1.000\n\nArc  (in):  1.047"},
      {{"stock", {"ToolkitStockShape=1", "RoundDiameter=2.54", "RoundLength=2.54"}, "metric", 1},
       "Weight  (gr):  35.21"},
      {{"arc", {"ArcMode=1", "ArcWeight=5"}},
       "--- Invalid Calculation --- \n  Degrees of Arc > 170 \u00B0"},
      // Typing 0 into the radius box is accepted.
      {{"chord", {"ChordRadius=0", "ChordMode=1"}}, "Angle  (\u00B0):  000\n\nArc  (in):   0.00"},
  };
  // Results use "\n" where the toolkit window's texts use "\r\n"; streaming the name shows which
  // case failed, and the loop runs on past a failure.
  for (const auto& c : cases) EXPECT_EQ(RunToolkitCommand(c.request), c.expected) << c.request.name;
}

// Refusals mirror the window's checks: an out-of-range value carries FIELD=VALUE before the
// message box's range text, with its "\r\n" made a space, while unknown fields, array indices past
// the ten stored elements, a missing "=" and unknown calculators are refused by name.
TEST(ToolkitCommand, RefusesWhatTheEntryBoxesRefuse) {
  struct Case {
    ToolkitRequest request;
    const char* message;
  } cases[] = {
      {{"runout", {"RunoutV1Phase=400"}},
       "RunoutV1Phase=400: Invalid Value Entered (  0.00 < Value < 360.0 )"},
      {{"trial", {"TrialSpeed=100001"}},
       "TrialSpeed=100001: Invalid Value Entered (  0.00 < Value < 1.000E+05 )"},
      {{"split", {"SplitSpreadAngle=180"}},
       "SplitSpreadAngle=180: Invalid Value Entered (  0.00 < Value < 179.0 )"},
      {{"chord", {"ChordMode=3"}}, "ChordMode=3: Invalid Value Entered (  0.00 < Value < 2.000 )"},
      {{"trial", {"TrialMode=0.5"}}, "TrialMode=0.5: not a whole number"},
      {{"trial", {"Bogus=1"}}, "unknown toolkit field Bogus"},
      {{"trial", {"ResolveWeights[10]=1"}}, "unknown toolkit field ResolveWeights[10]"},
      {{"trial", {"TrialMode"}}, "expected FIELD=VALUE, got TrialMode"},
      {{"nothing", {}}, "unknown calculator nothing"},
  };
  for (const auto& c : cases) {
    try {
      RunToolkitCommand(c.request);
      // Reached only if no CommandError was thrown; ADD_FAILURE is non-fatal, so the remaining
      // cases still run, while an exception of any other type leaves the loop and fails the whole
      // test.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace orvella::cli
