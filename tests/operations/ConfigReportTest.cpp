/*
 * Checks the configuration report built from a project. It compares the default project's report
 * line by line, looks for selected lines after hardware, cutoffs, a channel and a comment are
 * changed, and checks the report's file name and the result of writing it. Report lines end in CR
 * LF, which both Joined and the search strings reproduce.
 */
#include "mainwindow/core/ConfigReport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::MemoryFiles;

// A project with defaults at /data/Rotor over in-memory files, with a fixed clock so the settings
// date line is known in advance.
struct DefaultProject {
  RecordingOperator ui;
  MemoryFiles files;
  FixedClock clock{{DateFromParts(2024, 3, 5, 14, 3, 9), 0}};
  Project m{ui, files, clock, "/prog"};
  DefaultProject() {
    SetProjectDefaults(m);
    m.ProjectPath = "/data/Rotor";
  }
};

// Every line, the last one included, is followed by CR LF, matching the report's line endings.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(ConfigReport, DefaultProject) {
  DefaultProject p;
  std::vector<std::string> expected = {
      "Orvella v.4.0.00",
      "Project Path:     /data/Rotor",
      "Config. Settings: 05-Mar-2024 14:03:09",
      "",
      "",
      "",
      "ACQUISITION CONFIGURATION ------------- ",
      "",
      "Hardware Device:    Tarvik 90N",
      "Analysis Rate:       1000 Hz",
      "Spectral Lines:      800",
      "Averages:            5",
      "Cutoff -No Int:      3 Hz",
      "Cutoff -Single Int:  5 Hz",
      "Cutoff -Double Int:  15 Hz",
      "FFT Window:         Hanning",
      "",
      "CHANNELS CONFIGURATION ---------------- ",
      "",
      "Channel  1:    Tach",
      "   Name:        Tach",
      "   Range:        0.00 - 5000.  RPM",
      "   FSV:         5.000",
      "   mV/EU:       1000.",
      "   Angle:        0",
      "   Rotation Direction:  CCW",
      "   Trigger Voltage:    -1.000",
      "   Trigger Direction:   NEG (-)",
      "",
      "Channel  2:    Acceleration",
      "   Name:        Acceleration 2",
      "   Range:        0.00 - 2.000  g's",
      "   FSV:         5.000",
      "   mV/EU:       100.0",
      "   Angle:        0",
      "   Integration: Double",
  };
  // Channels 3 to 8 of the default project are unused, so each shows only a blank line and its
  // header.
  for (int ch = 3; ch <= 8; ++ch) {
    expected.push_back("");
    expected.push_back("Channel  " + std::to_string(ch) + ":    Unused");
  }
  EXPECT_EQ(ConfigReportText(p.m, p.clock.time.date), Joined(expected));
}

TEST(ConfigReport, HardwareChannelCountSinglesAndComments) {
  DefaultProject p;
  auto& a = p.m.ProjectSetup.Analyzer;
  auto& c = p.m.ProjectSetup.Channels;
  a.Hardware = 5;  // four channels
  // 0.1 is printed without a leading zero (".1"), while 2.5 is printed as it is.
  a.CutoffNone = 0.1f;
  a.CutoffSingle = 2.5f;
  c.RotationDir[1] = 1;
  c.TriggerSlope[1] = 1;
  c.ChannelType[3] = kDisplacement;
  c.ChannelName[3] = "Probe X";
  // The trailing spaces of the unit name do not appear in the Range line.
  c.EUName[3] = "mils  ";
  c.RangeHigh[3] = 20;
  // Reported on the mV/EU line as 5.000, that is 1000 divided by 200.
  c.EUPerVolt[3] = 200;
  c.SensorAngle[3] = 315;
  c.Integration[3] = 0;
  a.CommentDate[1] = DateFromParts(2024, 2, 29, 8, 0, 0);
  a.CommentLine[1] = "First line";
  const std::string text = ConfigReportText(p.m, p.clock.time.date);
  const std::vector<std::string> present = {
      "Hardware Device:    Pellix 3",
      "Cutoff -No Int:      .1 Hz",
      "Cutoff -Single Int:  2.5 Hz",
      "   Rotation Direction:  CW",
      "   Trigger Direction:   POS (+)",
      "Channel  3:    Displacement",
      "   Range:        0.00 - 20.00  mils",
      "   mV/EU:       5.000",
      "   Angle:        315",
      "   Integration: None",
      "Channel  4:    Unused",
      "COMMENTS ---------------- ",
      "   29-Feb-2024 08:00:00",
      "First line" + std::string(94 - 10 + 4 * 94, ' '),
  };
  for (const auto& line : present)
    EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  // With four channels, no header for channel 5 is written.
  EXPECT_EQ(text.find("Channel  5:"), std::string::npos);
}

TEST(ConfigReport, WrittenToItsFile) {
  DefaultProject p;
  // The file name is the project path with "_Config.txt" appended.
  EXPECT_EQ(ConfigReportFileName(p.m), "/data/Rotor_Config.txt");
  ASSERT_TRUE(WriteConfigReport(p.m, ConfigReportFileName(p.m)));
  EXPECT_EQ(p.files.Text("/data/Rotor_Config.txt"), ConfigReportText(p.m, p.clock.time.date));
  // A failed write makes WriteConfigReport return false.
  p.files.failWrites = true;
  EXPECT_FALSE(WriteConfigReport(p.m, "/data/Other_Config.txt"));
}

}  // namespace
}  // namespace orvella
