/*
 * Checks the balance report three ways: against stored expected files built from two fixture
 * projects, on whether the viewer preference and a failing write decide if the file and clipboard
 * are written, and line by line on a report rendered straight from the model. Each case builds a
 * fresh TestProject, fills channels, readings and trial weights, and computes a BalanceSolution
 * before the report is written or rendered. Expected files use "\r\n" line ends, which SplitLines
 * depends on.
 */
#include "balance/BalanceReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::Polar;
using testing::TestProject;

// Splits only on "\r\n", so a lone "\n" stays inside a line; "a\r\nb" gives {"a", "b"}, and
// "a\r\n" gives just {"a"} with no empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps "\r\n" intact for the comparison; a missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares line by line, so a failure names the first line that differs;
// the actual text is left beside the test binary for inspection.
void ExpectSameAsFile(const std::string& actual, const std::string& name) {
  const std::string expected = ReadFile(std::string(BALANCE_TEST_DATA) + "/" + name);
  // Without this, a missing data file compared with an empty report would pass.
  ASSERT_FALSE(expected.empty()) << name;
  const auto want = SplitLines(expected), got = SplitLines(actual);
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
    EXPECT_EQ(got[i], want[i]) << name << " line " << i + 1;
  EXPECT_EQ(got.size(), want.size()) << name;
  EXPECT_EQ(actual, expected) << name;  // line ends and the final line break
  // Written to the working directory under an "actual_" prefix, only when the texts differ.
  if (actual != expected) std::ofstream("actual_" + name, std::ios::binary) << actual;
}

// One plane, two response channels (an integrated accelerometer and a
// velocity pickup), comments saved.
void OnePlaneProject(TestProject& t) {
  // Index 1 receives the trigger fields, while indices 2 and 3 are the two response channels.
  auto& c = t.m.ProjectSetup.Channels;
  c.RotationDir[1] = 1;
  c.TriggerSlope[1] = 1;
  c.TriggerVolts[1] = 2.5;
  c.ChannelName[2] = "Motor Outboard";
  c.Integration[2] = 1;
  c.SensorAngle[2] = 180;
  c.ChannelType[3] = kVelocity;
  c.ChannelName[3] = "Fan Inboard";
  c.EUName[3] = "ips";
  c.EUPerVolt[3] = 0.1;
  c.SensorAngle[3] = 270;
  // Called after every channel edit and before any reading is set.
  UpdateDerivedFactors(t.m);
  // The first argument is the run (0 is the initial run), the second the channel.
  t.SetReading(0, 2, Polar(0.42, 37));
  t.SetReading(0, 3, Polar(0.3125, 122));
  t.SetReading(1, 2, Polar(0.61, 95));
  t.SetReading(1, 3, Polar(0.2, 201));
  // Only run 1 is given an RPM.
  t.m.RunData.Results[1].RPM = 1796.5f;
  t.SetTrialWeight(1, 0, 20, 0);
  t.SetTrialWeight(1, 1, 5, 90);
  auto& a = t.m.ProjectSetup.Analyzer;
  a.CommentDate[1] = DateFromParts(2024, 3, 1, 9, 30, 0);
  a.CommentLine[1] = "Fan rebuilt, new bearings.";
  a.CommentLine[2] = "Coupling checked.";
}

// Two planes, two response channels, trim solution; plane 2 has twelve
// fixed locations from 15 degrees and no effect on channel 3.
void TwoPlaneTrimProject(TestProject& t) {
  auto& c = t.m.ProjectSetup.Channels;
  c.ChannelName[2] = "NDE Horizontal";
  c.ChannelName[3] = "DE Horizontal";
  c.ChannelType[3] = kDisplacement;
  c.EUName[3] = "mils";
  c.EUPerVolt[3] = 5;
  c.SensorAngle[3] = 45;
  UpdateDerivedFactors(t.m);
  t.m.ProjectSetup.Analyzer.FFTWindow = 2;
  t.m.ProjectSetup.Analyzer.BlockSize = 4096;
  t.m.ProjectSetup.Analyzer.Averages = 8;
  t.m.ProjectSetup.Analyzer.AnalysisRate = 500;
  auto& planes = t.m.ProjectSetup.Planes;
  planes.LocationMode[2] = 1;
  planes.LocationCount[2] = 12;
  planes.LocationOffset[2] = 15;
  t.Keep(1, false);
  t.SetReading(0, 2, Polar(1.2, 300));
  t.SetReading(0, 3, Polar(3.5, 10));
  t.SetReading(1, 2, Polar(0.8, 250));
  t.SetReading(1, 3, Polar(4.25, 40));
  t.SetReading(2, 2, Polar(1.9, 330));
  // Run 2 copies run 0's 1x amplitude and phase on channel 3, so plane 2's trial shows no 1x
  // change there, while the overall level still differs (4.0).
  t.m.RunData.Results[2].Amp1x[3] = t.m.RunData.Results[0].Amp1x[3];
  t.m.RunData.Results[2].Phase1x[3] = t.m.RunData.Results[0].Phase1x[3];
  t.m.RunData.Results[2].Overall[3] = 4.0f;
  t.SetReading(3, 2, Polar(0.35, 120));
  t.SetReading(3, 3, Polar(0.5, 200));
  t.SetTrialWeight(1, 0, 12.5f, 30);
  t.SetTrialWeight(2, 0, 8, 135);
  t.SetTrialWeight(2, 3, 4, 165);
  // Trim mode is switched on last, after all runs and trial weights are in place.
  t.run.SetTrimMode(true);
}

TEST(BalanceReport, MatchesExpectedFiles) {
  struct Case {
    const char* file;
    int planes, channels;
    void (*make)(TestProject&);
  };
  const Case cases[] = {
      {"report_one_plane.txt", 1, 2, OnePlaneProject},
      {"report_two_plane_trim.txt", 2, 2, TwoPlaneTrimProject},
  };
  for (const auto& c : cases) {
    // A fresh project per case keeps one case's settings from leaking into the next.
    TestProject t(c.planes, c.channels);
    c.make(t);
    BalanceSolution s;
    ASSERT_TRUE(CalcBalanceSolution(t.m, s)) << c.file;
    RecordingClipboard clipboard;
    ASSERT_TRUE(WriteBalanceReport(t.m, s, "/data/Fan.txt", clipboard));
    ExpectSameAsFile(t.files.Text("/data/Fan.txt"), c.file);
    // The clipboard holds the report without the final "\r\n" that ends the file.
    EXPECT_EQ(clipboard.text + "\r\n", t.files.Text("/data/Fan.txt")) << c.file;
  }
}

TEST(BalanceReport, ViewerChoiceDecidesWhetherTheFileIsWritten) {
  struct Case {
    Long viewer;
    bool failWrites;
    bool result, file, clipboard;
  };
  // Viewer 0 writes the file, viewers 1 and 2 only fill the clipboard, and a failing write returns
  // false with neither file nor clipboard.
  const Case cases[] = {
      {0, false, true, true, true},
      {1, false, true, false, true},
      {2, false, true, false, true},
      {0, true, false, false, false},  // the command reports the file error
  };
  for (const auto& c : cases) {
    TestProject t(1, 2);
    OnePlaneProject(t);
    BalanceSolution s;
    ASSERT_TRUE(CalcBalanceSolution(t.m, s));
    t.m.DisplayPrefs.ReportViewer = c.viewer;
    t.files.failWrites = c.failWrites;
    RecordingClipboard clipboard;
    EXPECT_EQ(WriteBalanceReport(t.m, s, "/data/Fan.txt", clipboard), c.result) << c.viewer;
    EXPECT_EQ(t.files.Exists("/data/Fan.txt"), c.file) << c.viewer;
    EXPECT_EQ(clipboard.writes, c.clipboard ? 1 : 0) << c.viewer;
  }
}

TEST(BalanceReport, GuardedValuesAndOptionalSections) {
  // A report read straight from the model: a channel whose initial run has
  // amplitude 0, a plane without trial weights, a zero coefficient, N = P
  // and no comments.
  TestProject t(2, 2);
  t.SetReading(0, 2, Polar(1, 10));
  t.SetReading(1, 2, Polar(2, 20));
  t.SetReading(2, 2, Polar(4, 30));
  t.SetReading(1, 3, Polar(0.5, 0));
  t.SetTrialWeight(1, 0, 10, 45);
  BalanceSolution s;
  s.InfluenceCoeffs[1][1] = {0.5f, 0};
  // A fixed date makes the date line predictable.
  const std::string text = BalanceReportText(t.m, s, DateFromParts(2024, 1, 2, 3, 4, 5));
  const auto lines = SplitLines(text);
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The report opens with an empty line.
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  EXPECT_TRUE(has("REPORT Date:  02-Jan-2024 03:04:05"));
  // With an initial amplitude of 0 the percentage deltas print as 0.00 rather than being divided
  // by zero.
  EXPECT_TRUE(has(" Delta:\t 0.00\t 0.00\t 0.00\t(%)"));  // channel 3, initial 0
  // Channel 2 goes 1, 2, 4 over the runs: (2 - 1) / 1 = 100.0 % and (4 - 1) / 1 = 300.0 %.
  EXPECT_TRUE(has(" Delta:\t 0.00\t100.0\t300.0\t(%)"));  // channel 2
  EXPECT_TRUE(has("Balance Plane  1\t2.000 @ 000\u00B0\t -- n/a --"));
  EXPECT_TRUE(has("Balance Plane  2\t -- n/a --\t -- n/a --"));
  // Plane 2 has no trial weights: the sum line and a zero weight at 90.
  const auto plane2 = std::find(lines.begin(), lines.end(), "Balance Plane  2    (Weight @ Angle)");
  ASSERT_NE(plane2, lines.end());
  EXPECT_EQ(*(plane2 + 1), "\t ===== ");
  EXPECT_EQ(*(plane2 + 2), "\t 0.00 @ 090\u00B0");
  // No expected-results or comments section appears when the model provides none.
  EXPECT_FALSE(has("EXPECTED Results:   (1xA @ 1xP)"));
  EXPECT_FALSE(has("COMMENTS: "));
  EXPECT_EQ(lines.back(), "Integration\tNone");
}

}  // namespace
}  // namespace orvella
