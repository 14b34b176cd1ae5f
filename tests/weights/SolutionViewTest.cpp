/*
 * Tests the pure functions behind the solution window, using small projects from the shared
 * fixture. SetupGridSolution lays out an empty grid from the project alone. UpdateGridSolution
 * then fills that grid from a solved BalanceSolution. SolutionGridClick takes a grid from
 * SetupGridSolution and writes channel exclusions and Keep flags straight into the project. The
 * remaining tests cover splitting a correction onto fixed locations, the coefficient and caption
 * texts, the stored Goodman choice, and the report-viewer preference.
 */
#include "weights/core/SolutionView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/Units.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::Cplx;
using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// A machine with P planes seen by N channels, its runs recorded and solved.
struct Solved {
  TestProject t;
  BalanceSolution s;
  // Channel j sees plane p with coefficient 0.05 when j equals p and 0.01 + 0.004·j otherwise. So
  // when there are more channels than planes, the extra channels see every plane weakly. For
  // example, with 2 planes and 3 channels, the third channel (j = 2) gets 0.018 for both planes.
  // Trial weights are 20 units at 15° per plane. A failed solve prints the messages the project
  // raised.
  Solved(int planes, int channels) : t(planes, channels) {
    LinearMachine machine;
    for (int j = 0; j < channels; ++j) {
      machine.v0.push_back(Polar(4.0 + j, 30.0 + 40.0 * j));
      std::vector<Cplx> row;
      for (int p = 0; p < planes; ++p)
        row.push_back(Polar(j == p ? 0.05 : 0.01 + 0.004 * j, 70.0 * j + 110.0 * p));
      machine.alpha.push_back(row);
    }
    for (int p = 0; p < planes; ++p) machine.trial.push_back(Polar(20, 15.0 * p));
    machine.RecordTrialRuns(t);
    EXPECT_TRUE(CalcBalanceSolution(t.m, s)) << ::testing::PrintToString(t.ui.messages);
  }
};

GridMark MarkAt(const SolutionGrid& g, int row, int column) {
  return g.at(row, column).mark;
}

// The layout has one column each for plane, keep and correction, then one per channel. It has one
// row each for the header and the channel marks, then one per plane and one for expected results.
// So a 2x3 project is a 6-column, 5-row grid.
TEST(SolutionGrid, LayoutHeadersAndHiddenRows) {
  struct Case {
    int planes, channels;
    bool channelRows, goodman;
  } const cases[] = {
      {1, 1, false, false},
      {2, 2, false, false},
      {1, 3, true, false},  // the Goodman option needs two planes
      {2, 3, true, true},
  };
  for (const auto& c : cases) {
    TestProject t(c.planes, c.channels);
    const SolutionGrid g = SetupGridSolution(t.m);
    ASSERT_EQ(g.columns(), c.channels + 3);
    ASSERT_EQ(g.rows(), c.planes + 3);
    EXPECT_EQ(g.columnTwips[0], 1000);
    EXPECT_EQ(g.columnTwips[1], 800);
    EXPECT_EQ(g.columnTwips[2], 1500);
    EXPECT_EQ(g.columnTwips[3], 1200);
    EXPECT_EQ(g.at(0, 0).text, "Plane");
    EXPECT_EQ(g.at(0, 1).text, "Keep Trial WT");
    EXPECT_EQ(g.at(0, 2).text, "Balance Solution (ADD Weights:)");
    // The channel's name as stored: 16 characters, padded.
    EXPECT_EQ(g.at(0, 3).text, "Influence Coeff Brg 2           ");
    EXPECT_EQ(g.channelOfPosition.front(), 2);
    EXPECT_EQ(g.at(1, 0).text, "Balance Plane(s)");
    EXPECT_EQ(g.at(g.rows() - 1, 0).text, "Expected Result(s)");
    // The channel-mark row has full height only when channels outnumber planes. Otherwise it is
    // collapsed to the hidden height.
    const int hiddenHeight = c.channelRows ? kSolutionRowTwips : kHiddenRowTwips;
    EXPECT_EQ(g.rowTwips[1], hiddenHeight) << c.planes << "x" << c.channels;
    EXPECT_EQ(g.rowTwips.back(), kSolutionRowTwips) << c.planes << "x" << c.channels;
    EXPECT_EQ(g.rowTwips[2], kSolutionRowTwips);
    // Across these four cases, only the 2-plane, 3-channel project shows the Goodman box.
    EXPECT_EQ(GoodmanVisible(t.m), c.goodman) << c.planes << "x" << c.channels;
  }
}

// With one plane and one channel, row 2 is plane 1 and column 3 is its only sensor.
TEST(SolutionGrid, OnePlaneOneChannelShowsKeepCorrectionCoefficientAndExpectedResult) {
  Solved x(1, 1);
  x.t.Keep(1, true);
  SolutionGrid g = SetupGridSolution(x.t.m);
  UpdateGridSolution(x.t.m, x.s, g);
  EXPECT_EQ(g.at(2, 0).text, " 1");
  EXPECT_EQ(MarkAt(g, 2, 1), GridMark::Yes);
  EXPECT_EQ(g.at(2, 2).text, VectorText(x.s.Corrections[1]));
  EXPECT_EQ(g.at(2, 3).text, CoefficientText(x.s.InfluenceCoeffs[1][1]));
  // The channel-mark row is collapsed here, so it carries no mark.
  EXPECT_EQ(MarkAt(g, 1, 3), GridMark::None);
  // The one sensor is cancelled exactly.
  EXPECT_EQ(g.at(3, 3).text, " 0.00 g's @ 000\u00B0");
  // Outside trim mode, the caption names the trial solution.
  EXPECT_EQ(SolutionCaption(x.t.m), "Trial Balance Solution");
}

// Excluding channel 3 shows as No in column 4, since column c carries channel c − 1. The last row,
// row 4, holds the expected result for each channel position in column position + 2.
TEST(SolutionGrid, ChannelMarksAndExpectedResultsWithMoreChannelsThanPlanes) {
  Solved x(2, 3);
  x.t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
  x.t.Keep(1, false);
  x.t.Keep(2, false);
  SolutionGrid g = SetupGridSolution(x.t.m);
  UpdateGridSolution(x.t.m, x.s, g);
  EXPECT_EQ(MarkAt(g, 1, 3), GridMark::Yes);
  EXPECT_EQ(MarkAt(g, 1, 4), GridMark::No);
  EXPECT_EQ(MarkAt(g, 1, 5), GridMark::Yes);
  for (int j = 1; j <= 3; ++j) {
    const PolarVec e = x.s.ExpectedResults[j];
    EXPECT_EQ(g.at(4, j + 2).text,
              FormatMagnitude(e.mag) + " g's @ " + FormatPattern(e.deg, "000") + "\u00B0")
        << j;
  }
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(MarkAt(g, p + 1, 1), GridMark::No) << p;
    EXPECT_EQ(g.at(p + 1, 2).text, VectorText(x.s.Corrections[p])) << p;
  }
}

// With 3 channels and 2 planes, at most one channel can be excluded, because the solver needs at
// least as many channels as planes. A refused click returns false and leaves the flags as they
// were.
TEST(SolutionClicks, ExclusionKeepsAtLeastPChannels) {
  TestProject t(2, 3);
  const SolutionGrid g = SetupGridSolution(t.m);
  auto& excluded = t.m.ProjectSetup.Channels.ExcludeFromSolution;
  // Positions 1..3 are channels 2..4, in columns 3..5.
  EXPECT_TRUE(SolutionGridClick(t.m, g, 1, 3));
  EXPECT_EQ(excluded[2], 1);
  EXPECT_FALSE(SolutionGridClick(t.m, g, 1, 4));  // would leave one channel
  EXPECT_EQ(excluded[3], 0);
  EXPECT_TRUE(SolutionGridClick(t.m, g, 1, 3));  // taken back
  EXPECT_EQ(excluded[2], 0);
  EXPECT_TRUE(SolutionGridClick(t.m, g, 1, 5));
  EXPECT_EQ(excluded[4], 1);
  // Clicks elsewhere do nothing.
  for (auto [row, column] : {std::pair{0, 3}, {1, 2}, {1, 6}, {2, 2}, {2, 3}, {4, 1}, {4, 3}})
    EXPECT_FALSE(SolutionGridClick(t.m, g, row, column)) << row << "," << column;

  // With no more channels than planes the channel row is hidden and inert.
  TestProject square(2, 2);
  const SolutionGrid sg = SetupGridSolution(square.m);
  EXPECT_FALSE(SolutionGridClick(square.m, sg, 1, 3));
  EXPECT_EQ(square.m.ProjectSetup.Channels.ExcludeFromSolution[2], 0);
}

// A click in the Keep column at row p + 1 flips plane p's KeepTrialWeight between kTrue and
// kFalse, and returns true.
TEST(SolutionClicks, KeepColumnTogglesOutsideTrimSolutionsOnly) {
  TestProject t(2, 3);
  t.Keep(1, false);
  t.Keep(2, false);
  SolutionGrid g = SetupGridSolution(t.m);
  EXPECT_TRUE(SolutionGridClick(t.m, g, 3, 1));
  EXPECT_EQ(t.m.RunData.TrialWeights[2].KeepTrialWeight, kTrue);
  EXPECT_TRUE(SolutionGridClick(t.m, g, 3, 1));
  EXPECT_EQ(t.m.RunData.TrialWeights[2].KeepTrialWeight, kFalse);
  EXPECT_TRUE(SolutionGridClick(t.m, g, 2, 1));
  EXPECT_EQ(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);

  // In trim mode the same click is refused, and the stored flag survives.
  t.run.SetTrimMode(true);
  EXPECT_FALSE(SolutionGridClick(t.m, g, 2, 1));
  EXPECT_EQ(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
  // The marks still show the stored flags.
  BalanceSolution s;
  UpdateGridSolution(t.m, s, g);
  EXPECT_EQ(MarkAt(g, 2, 1), GridMark::Yes);
  EXPECT_EQ(MarkAt(g, 3, 1), GridMark::No);
  EXPECT_EQ(SolutionCaption(t.m), "Trim Balance Solution");
}

// A correction between two fixed locations is split by the law of sines. Take 10 locations 36°
// apart and 100 at 50°. The 36° location gets 100·sin(72−50)/sin36. The 72° location gets
// 100·sin(50−36)/sin36.
TEST(SolutionGrid, SplitOntoFixedLocations) {
  const double d = kPi / 180;
  struct Case {
    const char* name;
    long count;
    float offset;
    PolarVec correction;
    PolarVec low, high;
    bool split;
  } const cases[] = {
      {"10 from 0, 100 at 50",
       10,
       0,
       {100, 50},
       {float(100 * std::sin(22 * d) / std::sin(36 * d)), 36},
       {float(100 * std::sin(14 * d) / std::sin(36 * d)), 72},
       true},
      {"10 from 10, 30 at 5",
       10,
       10,
       {30, 5},
       {float(30 * std::sin(5 * d) / std::sin(36 * d)), 334},
       {float(30 * std::sin(31 * d) / std::sin(36 * d)), 10},
       true},
      {"on a location", 10, 0, {8, 144}, {0, 108}, {8, 144}, true},
      {"two opposite locations", 2, 0, {8, 90}, {}, {}, false},
      {"one location", 1, 0, {8, 90}, {}, {}, false},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    auto& planes = t.m.ProjectSetup.Planes;
    // A correction lying exactly on a location still counts as split, with zero on the neighbour
    // below. Counts of 2 and 1 fall back to the plain vector text.
    planes.LocationMode[1] = kTrue;  // any non-zero mode is fixed locations
    planes.LocationCount[1] = c.count;
    planes.LocationOffset[1] = c.offset;
    BalanceSolution s;
    s.Corrections[1] = c.correction;
    SplitCorrections(t.m, s);
    EXPECT_EQ(ShowsSplit(t.m, s, 1), c.split) << c.name;
    const std::string text = CorrectionText(t.m, s, 1);
    if (c.split) {
      EXPECT_NEAR(s.SplitLow[1].mag, c.low.mag, 1e-3) << c.name;
      EXPECT_NEAR(s.SplitHigh[1].mag, c.high.mag, 1e-3) << c.name;
      EXPECT_EQ(text, FormatMagnitude(c.low.mag) + " @ " + FormatPattern(c.low.deg, "000") +
                          "\u00B0  " + FormatMagnitude(c.high.mag) + " @ " +
                          FormatPattern(c.high.deg, "000") + "\u00B0")
          << c.name;
      EXPECT_EQ(s.Corrections[1].deg, c.correction.deg) << c.name;  // keeps its own angle
    } else {
      EXPECT_EQ(text, VectorText(c.correction)) << c.name;
    }
  }
}

// A zero coefficient shows as a dash. Otherwise the magnitude shown is the reciprocal: 1/0.05 =
// 20. The angle is shown as the coefficient's own 30°.
TEST(SolutionGrid, CoefficientTexts) {
  EXPECT_EQ(CoefficientText({0, 0}), "-");
  // 0.05 at 30 degrees: 20 weight units per unit of vibration.
  const RectVec c = PolarToRect(0.05f, 30);
  EXPECT_EQ(CoefficientText(c), "20.00 @ 030\u00B0");

  Solved x(1, 2);
  // Zeroing entry [2][1] blanks only column 4. So the first index is the channel position, placed
  // in column position + 2.
  x.s.InfluenceCoeffs[2][1] = {0, 0};
  SolutionGrid g = SetupGridSolution(x.t.m);
  UpdateGridSolution(x.t.m, x.s, g);
  EXPECT_EQ(g.at(2, 4).text, "-");
  EXPECT_NE(g.at(2, 3).text, "-");
}

// A stored Goodman option outside range, such as 5, reads as 0. Reading it also writes the 0 back
// into the project.
TEST(GoodmanOption, StoredValueOutsideRangeResetAndClickStored) {
  TestProject t(2, 3);
  t.m.RunData.GoodmanOption = 5;
  EXPECT_EQ(GoodmanValue(t.m), 0);
  EXPECT_EQ(t.m.RunData.GoodmanOption, 0);
  SetGoodmanOption(t.m, 1);
  EXPECT_EQ(GoodmanValue(t.m), 1);
  SetGoodmanOption(t.m, 0);
  EXPECT_EQ(t.m.RunData.GoodmanOption, 0);
}

// Preference 0, and an unknown value such as 7, both open the project's .txt file in a text
// editor. Values 1 and 2 start the office program with --writer or --calc. Every outcome has a
// failure message ready.
TEST(ReportViewer, ToolTipAndLaunchByPreference) {
  struct Case {
    Long viewer;
    const char* tip;
    ViewerLaunch::Kind kind;
    const char* what;
  } const cases[] = {
      {0, "Start Notepad - Copy and Paste Balance Solution", ViewerLaunch::Kind::OpenFile,
       "/data/Fan.txt"},
      {1, "Start Microsoft Word ", ViewerLaunch::Kind::StartProgram, "--writer"},
      {2, "Start Microsoft Excel ", ViewerLaunch::Kind::StartProgram, "--calc"},
      {7, "Start Notepad - Copy and Paste Balance Solution", ViewerLaunch::Kind::OpenFile,
       "/data/Fan.txt"},
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    t.m.DisplayPrefs.ReportViewer = c.viewer;
    EXPECT_EQ(ReportViewerToolTip(t.m), c.tip);
    const ViewerLaunch v = ReportViewerLaunch(t.m);
    EXPECT_EQ(v.kind, c.kind) << c.viewer;
    if (c.kind == ViewerLaunch::Kind::OpenFile) {
      EXPECT_EQ(v.file, c.what);
    } else {
      EXPECT_EQ(v.program, "libreoffice");
      EXPECT_EQ(v.arguments, std::vector<std::string>{c.what});
    }
    EXPECT_FALSE(ViewerFailedMessage(v).empty());
  }
}

}  // namespace
}  // namespace orvella
