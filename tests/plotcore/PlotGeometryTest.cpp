#include <gtest/gtest.h>

#include <cmath>

#include "plots/core/PlotGeometry.h"

namespace orvella::plotcore {
namespace {

TEST(NiceDivision, RoundsTheStepToOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double span;
    int count;
    double step;
  };
  const Case cases[] = {
      {10, 1, 10},               // exactly 10
      {1, 1, 1},                 // exactly 1
      {0.25, 1, 0.2},            // 2.5 rounds to 2 (halves to even)
      {0.35, 1, 0.5},            // 3.5 rounds to 4
      {65, 1, 100},              // 6.5 rounds to 6
      {std::sqrt(8.0), 7, 0.5},  // axes of +-2: R = 2.83, R / 7 = 0.404
      {7000, 7, 1000},
      {0.014, 7, 0.002},
      {45, 1, 50},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(NiceDivision(c.span, c.count), c.step, c.step * 1e-12) << c.span << "/" << c.count;
  }
  EXPECT_EQ(NiceDivision(0, 7), 1);  // an empty span still gives a usable step
}

// Colours as stored, 0x00BBGGRR: green weighs most, blue least.
TEST(ScaleText, WhiteOnDarkColoursBlackOnLightOnes) {
  struct Case {
    long background, text;
  };
  const Case cases[] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x800000, 0xFFFFFF},
                        {0x00FF00, 0x000000}, {0x0000FF, 0xFFFFFF}, {0x00FFFF, 0x000000},
                        {0x7F7F7F, 0xFFFFFF}, {0x808080, 0x000000}, {0xFF8000, 0xFFFFFF}};
  for (const auto& c : cases)
    EXPECT_EQ(ContrastingTextColour(c.background), c.text) << std::hex << c.background;
}

TEST(PolarShapes, CirclesAndArrowFollowTheirRadiiAndTurningSense) {
  const auto coarse = GridCircle(2, 25);  // every 15 degrees
  ASSERT_EQ(coarse.size(), 25u);
  EXPECT_NEAR(coarse[0].x, 2, 1e-12);
  EXPECT_NEAR(coarse[6].y, 2, 1e-12);  // 90 degrees
  EXPECT_NEAR(coarse[24].x, 2, 1e-12);
  const auto fine = GridCircle(2);
  ASSERT_EQ(fine.size(), 97u);
  EXPECT_NEAR(fine[24].y, 2, 1e-12);
  EXPECT_NEAR(fine[96].x, 2, 1e-12);

  for (bool cw : {true, false}) {
    const auto arrow = RotationArrow(10, cw);
    ASSERT_EQ(arrow.size(), 24u);
    const double start = cw ? 100 : 80, end = cw ? 80 : 100, head = cw ? 85 : 95;
    const auto degrees = [](Point p) { return std::atan2(p.y, p.x) * 180 / 3.14159265358979; };
    EXPECT_NEAR(degrees(arrow[0]), start, 1e-9);
    EXPECT_NEAR(degrees(arrow[20]), end, 1e-9);
    EXPECT_NEAR(std::hypot(arrow[0].x, arrow[0].y), 9, 1e-9);
    EXPECT_NEAR(degrees(arrow[21]), head, 1e-9);
    EXPECT_NEAR(std::hypot(arrow[21].x, arrow[21].y), 9.1, 1e-9);
    EXPECT_EQ(arrow[22].x, arrow[20].x);
    EXPECT_NEAR(std::hypot(arrow[23].x, arrow[23].y), 8.9, 1e-9);
  }
}

TEST(LabelAlignment, MarkersUseTheSignsOfXAndYWithADeadBand) {
  struct Case {
    double x, y;
    int alignment;
  };
  const Case cases[] = {
      {-1, 0, kAlignLeft},
      {1, 0, kAlignRight},
      {0, 0, kAlignCenter},
      {-1, 1, kAlignTopLeft},
      {1, 1, kAlignTopRight},
      {0.00005, 1, kAlignTopCenter},  // inside the dead band
      {-1, -1, kAlignBottomLeft},
      {1, -1, kAlignBottomRight},
      {0, -1, kAlignBottomCenter},
      {1, 0.0001, kAlignRight},  // |y| <= 0.0001 is middle
      {-0.0002, 0.0002, kAlignTopLeft},
      {6.1e-17, 2, kAlignTopCenter},  // cos 90 degrees is not exactly 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarkerAlignment(c.x, c.y), c.alignment) << c.x << "," << c.y;
}

TEST(LabelAlignment, RunLabelsStandOutsideTheirPoints) {
  EXPECT_EQ(RunLabelAlignment(1, 1), 6);
  EXPECT_EQ(RunLabelAlignment(0, 0), 6);
  EXPECT_EQ(RunLabelAlignment(1, -1), 3);
  EXPECT_EQ(RunLabelAlignment(-1, 1), 7);
  EXPECT_EQ(RunLabelAlignment(-1, 0), 7);
  EXPECT_EQ(RunLabelAlignment(-1, -1), 4);
}

TEST(LabelPlacement, BoxesTurnToTheSideThatStaysInTheArea) {
  const PixelBox area{0, 0, 200, 100};
  struct Case {
    double x, y;
    int alignment;
    double left, top;
  };
  const Case cases[] = {
      {50, 50, kAlignBottomLeft, 50, 40},   // above and right of the anchor
      {50, 50, kAlignTopRight, 30, 50},     // below and left
      {50, 50, kAlignCenter, 40, 45},       // centred
      {190, 5, kAlignBottomLeft, 170, 5},   // no room right or above: turned
      {5, 95, kAlignTopRight, 5, 85},       // no room left or below: turned
      {100, 5, kAlignBottomCenter, 90, 5},  // no room above
  };
  for (const auto& c : cases) {
    const PixelBox b = TextBoxAt(c.x, c.y, 20, 10, c.alignment, area);
    EXPECT_EQ(b.left, c.left) << c.x << "," << c.y << " alignment " << c.alignment;
    EXPECT_EQ(b.top, c.top) << c.x << "," << c.y << " alignment " << c.alignment;
  }
}

// A run label next to a channel marker, or over a label placed before it,
// moves clear of it by the least distance inside the area: towards the side
// its text stands on, or the other way where that side has no room.
TEST(LabelPlacement, LabelsMoveClearOfMarkersAndOfOneAnother) {
  const PixelBox area{0, 0, 200, 200};
  const PixelBox marker{90, 0, 20, 16};  // at the top of the plot
  struct Case {
    const char* what;
    std::vector<PixelBox> fixed;
    std::vector<PixelLabel> labels;
    std::vector<double> moves;
  };
  const Case cases[] = {
      {"clear: stays", {marker}, {{20, 100, 30, 10, kAlignBottomLeft}}, {0}},
      // Text above its anchor, under the marker at the top: no room above,
      // so down to just below the marker.
      {"under the top marker", {marker}, {{95, 20, 30, 10, kAlignBottomLeft}}, {6}},
      // Text below its anchor, over a marker lower down: down past it.
      {"over a marker", {{90, 100, 20, 16}}, {{95, 95, 30, 10, kAlignTopLeft}}, {21}},
      // Two alike: the first stays, the second steps up past it.
      {"two alike",
       {},
       {{50, 100, 30, 10, kAlignBottomLeft}, {50, 101, 30, 10, kAlignBottomLeft}},
       {0, -11}},
      // Text beside its anchor, over the one before: down first.
      {"beside", {}, {{0, 100, 30, 10, kAlignLeft}, {0, 100, 30, 10, kAlignLeft}}, {0, 10}},
      // Nothing clears a label where a box covers the whole area: it stays.
      {"no room", {area}, {{50, 100, 30, 10, kAlignBottomLeft}}, {0}},
  };
  for (const auto& c : cases) {
    const std::vector<double> moves = SpreadLabels(c.fixed, c.labels, area);
    EXPECT_EQ(moves, c.moves) << c.what;
  }
}

TEST(LabelAlignment, CursorLabelsDependOnThePlotAndThePlace) {
  struct Case {
    bool spectrum;
    double rx, ry;
    int alignment;
  };
  const Case cases[] = {
      {false, 0.2, 0.2, 3}, {false, 0.2, 0.5, 6}, {false, 0.5, 0.2, 4}, {false, 0.9, 0.9, 7},
      {true, 0.2, 0.2, 6},  {true, 0.2, 0.5, 3},  {true, 0.5, 0.49, 7}, {true, 0.9, 0.9, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CursorLabelAlignment(c.spectrum, c.rx, c.ry), c.alignment)
        << c.spectrum << " " << c.rx << " " << c.ry;
}

TEST(AxisLimitEditor, ChoosesTheAxisEndFromWhereThePlotWasPressed) {
  struct Case {
    double rx, ry;
    bool inside;
    int axis, end, place;
    const char* caption;
  };
  const Case cases[] = {
      {0.3, 0.3, true, 0, 0, 0, ""},
      {1.2, 0.3, true, 0, 0, 0, ""},  // right of the plot area counts as inside
      {-0.1, 0.5, false, 2, 2, 1, "Y Axis Maximum"},
      {0, 0.9, false, 2, 2, 1, "Y Axis Maximum"},
      {-0.1, 0.49, false, 2, 1, 2, "Y Axis Minimum"},
      {0, -0.2, false, 2, 1, 2, "Y Axis Minimum"},  // the corner belongs to the Y axis
      {0.2, 0, false, 1, 1, 3, "X Axis Minimum"},
      {0.5, -0.1, false, 1, 2, 4, "X Axis Maximum"},
  };
  for (const auto& c : cases) {
    const AxisLimitChoice got = ChooseAxisLimit(c.rx, c.ry);
    SCOPED_TRACE(testing::Message() << c.rx << "," << c.ry);
    EXPECT_EQ(got.inside, c.inside);
    EXPECT_EQ(got.axis, c.axis);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.place, c.place);
    EXPECT_EQ(got.caption, c.caption);
    if (!c.inside) {
      EXPECT_EQ(got.toolTip, std::string(c.caption) + " Value");
    }
  }
}

TEST(AxisLimitEditor, ReadsTheLeadingNumberOfTheText) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"3", 3},      {"  -2.5", -2.5}, {"3 mils", 3}, {"1.5e2x", 150},
                        {"2e", 2},     {"abc", 0},       {"", 0},       {"-", 0},
                        {".25", 0.25}, {"+4.", 4},       {"1e999", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(ScaleAndInteraction, ModesCycleAndModifierKeysChooseTheTrackMode) {
  EXPECT_EQ(NextScaleMode(1), 2);
  EXPECT_EQ(NextScaleMode(2), 3);
  EXPECT_EQ(NextScaleMode(3), 1);

  EXPECT_EQ(TrackModeOfModifiers(kShift), 2);
  EXPECT_EQ(TrackModeOfModifiers(kCtrl), 7);
  EXPECT_EQ(TrackModeOfModifiers(kAlt), 8);
  EXPECT_EQ(TrackModeOfModifiers(kCtrl | kAlt), 6);
  EXPECT_EQ(TrackModeOfModifiers(0), -1);
  EXPECT_EQ(TrackModeOfModifiers(kShift | kCtrl), -1);
  for (int mode : {6, 7, 8}) EXPECT_TRUE(CapturesUserLimits(mode));
  for (int mode : {0, 2}) EXPECT_FALSE(CapturesUserLimits(mode));
}

TEST(LogScale, LimitsNeverReachZeroOnALogarithmicAxis) {
  struct Case {
    Range before;
    bool on;
    Range after;
  };
  const Case cases[] = {
      {{0, 2}, true, {2e-7, 2}},       {{0.01, 2}, true, {0.01, 2}},
      {{0, 0}, true, {5e-7, 5}},  // the maximum falls back to the range first
      {{-1, -0.5}, true, {5e-7, 5}},   {{-0.3, 2}, false, {0, 2}},
      {{0.001, 2}, false, {0.001, 2}},
  };
  for (const auto& c : cases) {
    const Range r = LogScaleLimits(c.before, c.on, 5);
    EXPECT_NEAR(r.min, c.after.min, 1e-15) << c.before.min << ".." << c.before.max;
    EXPECT_DOUBLE_EQ(r.max, c.after.max);
  }
}

TEST(PolarSquare, TheSmallerSpanWidensAboutItsCentre) {
  EXPECT_EQ(EqualSpans({{-3, 3}, {-1, 1}}), (Axes{{-3, 3}, {-3, 3}}));
  EXPECT_EQ(EqualSpans({{0, 2}, {-1, 5}}), (Axes{{-2, 4}, {-1, 5}}));
  EXPECT_EQ(EqualSpans({{-1, 1}, {-1, 1}}), (Axes{{-1, 1}, {-1, 1}}));
}

}  // namespace
}  // namespace orvella::plotcore
