/*
 * Builds the configuration report as one string of CR LF lines: a header with the version, project
 * path and date, the acquisition settings, one block per channel of the configured hardware, and
 * the comments when a comment date is set. WriteConfigReport takes the date from the model's clock
 * and writes the text's bytes through the model's file access to the name ConfigReportFileName
 * gives.
 */
#include "mainwindow/core/ConfigReport.h"

#include <cstdio>
#include <cstdlib>

#include "model/HardwareProfile.h"
#include "model/Units.h"

namespace orvella {

namespace {

// A 32-bit value with a leading blank for its sign, written with the seven
// significant digits a single holds (0.1f gives " .1", not " .100000001").
std::string StrSingle(Single value) {
  char buf[32];
  // Printing with %.7g and parsing the text back rounds the double to seven significant digits
  // before FormatStr formats it.
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return FormatStr(std::strtod(buf, nullptr));
}

template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, int index) {
  // An index outside the table gives an empty name instead of reading past the array.
  return index >= 0 && index < static_cast<int>(N) ? names[static_cast<std::size_t>(index)] : "";
}

}  // namespace

std::string ConfigReportText(const Project& m, Date now) {
  const auto& a = m.ProjectSetup.Analyzer;
  const auto& c = m.ProjectSetup.Channels;
  std::string out;
  auto add = [&out](const std::string& line) { out += line + "\r\n"; };

  add("Orvella v." + VersionReportText());
  add("Project Path:     " + m.ProjectPath);
  add("Config. Settings: " + FormatDate(now));
  add("");
  add("");
  add("");
  add("ACQUISITION CONFIGURATION ------------- ");
  add("");
  add("Hardware Device:    " + std::string(HardwareProfileOf(a.Hardware).reportName));
  add("Analysis Rate:      " + FormatStr(a.AnalysisRate) + " Hz");
  add("Spectral Lines:     " + FormatStr(GeometryOf(a).exactLines));
  add("Averages:           " + FormatStr(a.Averages));
  add("Cutoff -No Int:     " + StrSingle(a.CutoffNone) + " Hz");
  add("Cutoff -Single Int: " + StrSingle(a.CutoffSingle) + " Hz");
  add("Cutoff -Double Int: " + StrSingle(a.CutoffDouble) + " Hz");
  add("FFT Window:         " + NameOf(WindowNames, a.FFTWindow));
  add("");
  add("CHANNELS CONFIGURATION ---------------- ");

  // Channels run from 1 up to the count for the configured hardware.
  const int channels = ChannelCountFor(a.Hardware);
  for (int ch = 1; ch <= channels; ++ch) {
    const int type = c.ChannelType[ch];
    add("");
    add("Channel " + FormatStr(ch) + ":    " + ChannelTypeName(type));
    // An unused channel gets only its number and type line.
    if (type == kUnused) continue;
    add("   Name:        " + c.ChannelName[ch].trimmed());
    add("   Range:       " + FormatMagnitude(c.RangeLow[ch]) + " - " +
        FormatMagnitude(c.RangeHigh[ch]) + "  " + RightTrim(c.EUName[ch]));
    add("   FSV:         " + FormatMagnitude(c.FullScaleVolts[ch]));
    // EUPerVolt is inverted and scaled to millivolts: 10 EU per volt gives 1000 / 10 = 100 mV/EU.
    add("   mV/EU:       " + FormatMagnitude(1000 / c.EUPerVolt[ch]));
    add("   Angle:       " + FormatStr(c.SensorAngle[ch]));
    if (type == kTach) {
      // Any RotationDir other than 1 reads CW-less as CCW, and any TriggerSlope other than 1 reads
      // NEG.
      add(c.RotationDir[ch] == 1 ? "   Rotation Direction:  CW" : "   Rotation Direction:  CCW");
      add("   Trigger Voltage:    " + FormatMagnitude(c.TriggerVolts[ch]));
      add(c.TriggerSlope[ch] == 1 ? "   Trigger Direction:   POS (+)"
                                  : "   Trigger Direction:   NEG (-)");
    } else {
      add("   Integration: " + NameOf(IntegrationNames, c.Integration[ch]));
    }
  }

  if (a.CommentDate[1] > 0) {
    add("");
    add("COMMENTS ---------------- ");
    add("   " + FormatDate(a.CommentDate[1]));
    std::string comments;
    for (int i = 1; i <= 5; ++i) comments += a.CommentLine[i].str();
    add(comments);
  }
  return out;
}

std::string ConfigReportFileName(const Project& m) {
  return m.ProjectPath + "_Config.txt";
}

bool WriteConfigReport(Project& m, const std::string& fileName) {
  const std::string text = ConfigReportText(m, m.clock().Now().date);
  return m.files().WriteAll(fileName, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace orvella
