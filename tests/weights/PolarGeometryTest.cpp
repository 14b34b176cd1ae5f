#include "weights/core/PolarGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/Units.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::TestProject;

void ExpectPoint(PlotPoint p, double radius, double screenDegrees, const std::string& what) {
  const double r = screenDegrees * kPi / 180;
  EXPECT_NEAR(p.x, radius * std::cos(r), 1e-9) << what;
  EXPECT_NEAR(p.y, radius * std::sin(r), 1e-9) << what;
}

TEST(PolarFrame, LabelsFollowTachAngleAndRotation) {
  struct Case {
    double tach;
    Integer rotation;
    std::array<double, 4> screen;  // tach, 90, 180, 270
  } const cases[] = {
      {0, 1, {90, 180, 270, 360}},    // clockwise: 90 lies to the left
      {0, 2, {90, 0, -90, -180}},     // counter-clockwise: 90 to the right
      {45, 1, {135, 225, 315, 405}},  // tach at 45 degrees
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    t.m.ProjectSetup.Channels.SensorAngle[1] = c.tach;
    t.m.ProjectSetup.Channels.RotationDir[1] = c.rotation;
    t.m.ProjectSetup.Channels.ChannelName[1] = "Keyphasor";
    const PolarFrame f = BuildPolarFrame(t.m);
    const char* texts[] = {"Keyphasor", "90", "180", "270"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f.labels[i].text, texts[i]);
      ExpectPoint(f.labels[i].at, 0.9 * kPlotRadius, c.screen[i], texts[i]);
    }
  }
}

TEST(PolarFrame, RotationArrowNearTheTop) {
  struct Case {
    Integer rotation;
    double from, to, barb;
  } const cases[] = {{1, 100, 80, 85}, {0, 80, 100, 95}};
  for (const auto& c : cases) {
    TestProject t(1, 1);
    t.m.ProjectSetup.Channels.RotationDir[1] = c.rotation;
    t.m.ProjectSetup.Channels.SensorAngle[1] = 200;  // the arrow does not turn with the tach
    const PolarFrame f = BuildPolarFrame(t.m);
    ASSERT_EQ(f.rotationArc.size(), 21u);
    ExpectPoint(f.rotationArc.front(), 0.95 * kPlotRadius, c.from, "arc start");
    ExpectPoint(f.rotationArc[10], 0.95 * kPlotRadius, 90, "arc middle");
    ExpectPoint(f.rotationArc.back(), 0.95 * kPlotRadius, c.to, "arc end");
    ExpectPoint(f.arrowHead[0], 0.96 * kPlotRadius, c.barb, "outer barb");
    ExpectPoint(f.arrowHead[1], 0.95 * kPlotRadius, c.to, "head tip");
    ExpectPoint(f.arrowHead[2], 0.94 * kPlotRadius, c.barb, "inner barb");
  }
}

TEST(PolarArrows, TrialWeightsPointByAngleNotByMass) {
  TestProject t(1, 1);
  t.m.ProjectSetup.Channels.SensorAngle[1] = 45;
  t.m.ProjectSetup.Channels.RotationDir[1] = 1;
  t.SetTrialWeight(1, 0, 5, 30);
  t.SetTrialWeight(1, 1, 0, 90);  // empty: no arrow
  t.SetTrialWeight(1, 2, 250, 250);
  const auto arrows = WeightArrows(t.m, 1);
  ASSERT_EQ(arrows.size(), 2u);
  ExpectPoint(arrows[0].tip, 0.75 * kPlotRadius, 45 + 90 + 30, "5 at 30");
  EXPECT_EQ(arrows[0].label, " 5.000 ");
  ExpectPoint(arrows[1].tip, 0.75 * kPlotRadius, 45 + 90 + 250, "250 at 250");
  EXPECT_EQ(arrows[1].label, " 250.0 ");
  // 165 degrees on screen, upper left: the text runs right, above the tip;
  // 385 = 25, upper right: the text runs left.
  EXPECT_TRUE(arrows[0].placement.right);
  EXPECT_TRUE(arrows[0].placement.above);
  EXPECT_FALSE(arrows[1].placement.right);

  // Near the vertical axis (almost straight up here) the label goes to the
  // right of the tip and below it, towards the centre.
  t.m.ProjectSetup.Channels.SensorAngle[1] = 0;
  t.SetTrialWeight(1, 0, 5, 10);
  const auto up = WeightArrows(t.m, 1);
  ExpectPoint(up[0].tip, 0.75 * kPlotRadius, 100, "5 at 10 with the tach at 0");
  EXPECT_TRUE(up[0].placement.right);
  EXPECT_FALSE(up[0].placement.above);
}

TEST(PolarArrows, CorrectionsOrTheirSplitPerPlane) {
  TestProject t(2, 3);
  t.m.ProjectSetup.Channels.RotationDir[1] = 2;  // counter-clockwise, tach at 0
  t.m.ProjectSetup.Planes.LocationMode[2] = 1;
  t.m.ProjectSetup.Planes.LocationCount[2] = 10;
  BalanceSolution s;
  s.Corrections[1] = {12.5f, 200};
  s.Corrections[2] = {100, 50};
  SplitCorrections(t.m, s);
  const auto arrows = CorrectionArrows(t.m, s);
  ASSERT_EQ(arrows.size(), 3u);
  ExpectPoint(arrows[0].tip, 0.75 * kPlotRadius, 90 - 200, "plane 1");
  EXPECT_EQ(arrows[0].label, " (1): 12.50 ");
  ExpectPoint(arrows[1].tip, 0.75 * kPlotRadius, 90 - 36, "plane 2 lower");
  EXPECT_EQ(arrows[1].label, " (2): " + FormatMagnitude(s.SplitLow[2].mag) + " ");
  ExpectPoint(arrows[2].tip, 0.75 * kPlotRadius, 90 - 72, "plane 2 upper");
  EXPECT_EQ(arrows[2].label, " (2): " + FormatMagnitude(s.SplitHigh[2].mag) + " ");
  // -110 degrees on screen, near the vertical axis below the centre: the
  // text runs right and up, towards the centre; 18, upper right: left and up.
  EXPECT_TRUE(arrows[0].placement.right);
  EXPECT_TRUE(arrows[0].placement.above);
  EXPECT_FALSE(arrows[2].placement.right);
  EXPECT_TRUE(arrows[2].placement.above);
}

}  // namespace
}  // namespace orvella
