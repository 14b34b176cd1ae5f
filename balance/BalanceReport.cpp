/*
 * Builds the balance report as one CR LF text. BalanceReportText writes a header, then calls the
 * section writers in a fixed order, each appending to one ReportLines buffer: vibration data,
 * trial weights (unless the solution came from stored coefficients), the solution, the influence
 * coefficients, expected results (only when there are more response positions than planes) and the
 * settings. ReportedSlots picks the run columns of the vibration table. WriteBalanceReport appends
 * the caller's sections, writes the file only when the viewer preference is 0, and sets the
 * clipboard only after that write succeeds.
 */
#include "balance/BalanceReport.h"

#include <algorithm>
#include <vector>

#include "model/Units.h"
#include "model/Version.h"

namespace orvella {

namespace {

const char* const kDegree = "\u00B0";

class ReportLines {
 public:
  // Every line, empty ones included, ends with CR LF, so the finished text always ends in a line
  // break; BalanceReportFileText adds one more.
  void Add(const std::string& line) { text_ += line + "\r\n"; }
  void Empty(int count = 1) {
    for (int i = 0; i < count; ++i) Add("");
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string Num(double value) {
  return FormatMagnitude(value);
}

std::string Deg(double degrees) {
  return FormatPattern(degrees, "000");
}

template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, int index) {
  // An index outside the name table gives an empty name rather than reading past the array.
  return index >= 0 && index < static_cast<int>(N) ? names[static_cast<std::size_t>(index)] : "";
}

// The run slots the report shows: the initial run, the trial runs unless
// the solution came from stored coefficients, and the trim run in a trim
// solution.
std::vector<int> ReportedSlots(const Project& m, const BalanceSolution& s) {
  // Clamped so that slot indices stay inside the result arrays even when PlaneCount is 0 or too
  // large. Example: two planes, a trial solution, trim mode on gives slots {0, 1, 2, 3}.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  std::vector<int> slots{0};
  if (!s.FromStoredCoefficients)
    for (int p = 1; p <= planes; ++p) slots.push_back(p);
  if (m.Run().TrimMode() != 0) slots.push_back(planes + 1);
  return slots;
}

void AddVibrationData(ReportLines& out, const Project& m, const std::vector<int>& slots) {
  const auto& c = m.ProjectSetup.Channels;
  const auto& results = m.RunData.Results;
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);

  out.Add("VIBRATION Data:  ");
  out.Empty();
  std::string heading;
  for (int r : slots)
    heading += r == 0 ? "\tInit " : r <= planes ? "\tTRun" + FormatPattern(r, "0") : "\tTrim ";
  out.Add(heading);
  out.Empty();

  const int tach = m.TachChannel;
  // A tach channel outside 1..kChannels prints an empty fixed-width name instead of indexing
  // ChannelName.
  out.Add(tach >= 1 && tach <= kChannels ? c.ChannelName[tach].str() : FixedText<16>().str());
  std::string speed;
  for (int r : slots) speed += "\t" + Num(results[r].RPM);
  out.Add(speed + "\t(RPM)");

  for (int k : ResponseChannelList(m)) {
    const std::string unit = "\t(" + UnitLabel(m, k) + ")";
    std::string overall = " OAll:", amp = " 1xA:", phase = " 1xP:", delta = " Delta:",
                ratio = " 1x/OA:";
    // Every slot's Delta is measured against the initial run's 1x amplitude. Example: initial 2.0
    // and a run at 1.5 gives (1.5 - 2.0) * 100 / 2.0 = -25 %; 1x/OA with overall 3.0 gives 1.5 *
    // 100 / 3.0 = 50 %.
    const float initial = results[0].Amp1x[k];
    for (int r : slots) {
      const float a = results[r].Amp1x[k];
      const float oa = results[r].Overall[k];
      // A zero initial amplitude, or a zero overall level for the ratio, prints 0 instead of
      // dividing by zero.
      const float d = initial > 0
                          ? static_cast<float>((static_cast<double>(a) - initial) * 100.0 / initial)
                          : 0.0f;
      const float q = oa > 0 ? static_cast<float>(static_cast<double>(a) * 100.0 / oa) : 0.0f;
      overall += "\t" + Num(oa);
      amp += "\t" + Num(a);
      phase += "\t" + Deg(results[r].Phase1x[k]);
      delta += "\t" + Num(d);
      ratio += "\t" + Num(q);
    }
    out.Empty();
    out.Add(c.ChannelName[k].str());
    out.Add(overall + unit);
    out.Add(amp + unit);
    out.Add(phase + "\t(" + kDegree + ")");
    out.Add(delta + "\t(%)");
    out.Add(ratio + "\t(%)");
  }
}

void AddTrialWeights(ReportLines& out, const Project& m, int planes) {
  out.Empty(2);
  out.Add("TRIAL BALANCE Weights:  ");
  for (int p = 1; p <= planes; ++p) {
    const auto& tw = m.RunData.TrialWeights[p];
    out.Empty();
    out.Add("Balance Plane " + FormatStr(p) + "    (Weight @ Angle)");
    for (int i = 0; i < kWeightsPerPlane; ++i)
      if (tw.Weight[i] > 0) out.Add("\t" + VectorText({tw.Weight[i], tw.Angle[i]}));
    out.Add("\t ===== ");
    out.Add("\t" + VectorText(CalcEffWt(m, p).polar));
  }
}

void AddSolution(ReportLines& out, const Project& m, const BalanceSolution& s, int planes) {
  const bool trim = m.Run().TrimMode() != 0;
  out.Empty(2);
  out.Add(trim ? "TRIM Balance Solution:   (Weight @ Angle)"
               : "TRIAL Balance Solution:  (Weight @ Angle)");
  out.Empty();
  for (int p = 1; p <= planes; ++p) {
    // The keep/remove note only applies to a trial solution computed from this project's trial
    // runs; trim and stored-coefficient solutions show none.
    const std::string label = trim || s.FromStoredCoefficients ? ""
                              : m.RunData.TrialWeights[p].KeepTrialWeight != 0
                                  ? "(KEEP Trial Weights)"
                                  : "(REMOVE Trial Weights)";
    out.Add("Balance Plane " + FormatStr(p) + label);
    // Fixed locations show the split; where it could not be computed
    // (identical or opposite locations) the correction itself.
    if (m.ProjectSetup.Planes.LocationMode[p] != 0 && s.SplitDone[p]) {
      out.Add("ADD:\t" + VectorText(s.SplitLow[p]));
      out.Add("\t" + VectorText(s.SplitHigh[p]));
    } else {
      out.Add("ADD:\t" + VectorText(s.Corrections[p]));
    }
    out.Empty();
  }
}

void AddCoefficients(ReportLines& out, const BalanceSolution& s, int planes, int positions) {
  out.Empty();
  out.Add("INFLUENCE Coefficients:   (Wt/EU @ Angle)");
  out.Empty();
  for (int p = 1; p <= planes; ++p) {
    std::string line = "Balance Plane " + FormatStr(p);
    for (int j = 1; j <= positions; ++j) {
      const PolarVec c = RectToPolar(s.InfluenceCoeffs[j][p]);
      line += "\t";
      // The stored coefficient is printed inverted, as weight per engineering unit: a magnitude of
      // 0.5 prints as 2. A zero magnitude prints n/a instead of dividing by zero. InfluenceCoeffs
      // is indexed [position][plane], both from 1.
      line += c.mag == 0 ? " -- n/a --" : Num(1.0 / c.mag) + " @ " + AngleText(c.deg);
    }
    out.Add(line);
  }
}

void AddSettings(ReportLines& out, const Project& m) {
  const auto& a = m.ProjectSetup.Analyzer;
  const auto& c = m.ProjectSetup.Channels;
  out.Empty(2);
  out.Add("ACQUISITION Setup: ");
  out.Add("Analysis Rate: \t" + FormatStr(a.AnalysisRate) + " Hz");
  out.Add("Spectral Lines:\t" + FormatStr(GeometryOf(a).exactLines));
  out.Add("Averages:      \t" + FormatStr(a.Averages));
  out.Add("FFT Window:    \t" + NameOf(WindowNames, a.FFTWindow));

  out.Empty(2);
  out.Add("INPUT Channels Setup: ");
  for (int k = 1; k <= kChannels; ++k) {
    const int type = c.ChannelType[k];
    if (type == kUnused) continue;
    out.Empty();
    out.Add("Channel " + FormatStr(k) + "\t" + ChannelTypeName(type));
    out.Add("Name\t" + c.ChannelName[k].trimmed());
    out.Add("FSV\t" + Num(c.FullScaleVolts[k]));
    // Example: 10 EU per volt prints 1000 / 10 = 100 mV/EU.
    out.Add("mV/EU\t" + Num(1000 / c.EUPerVolt[k]));
    const double angle = c.SensorAngle[k];
    // Angles up to 180 print as left of the value; larger ones as right of 360 minus it, so 270
    // prints "90 R".
    out.Add("Angle\t" + (angle <= 180 ? FormatStr(angle) + " L" : FormatStr(360 - angle) + " R"));
    if (type == kTach) {
      out.Add(std::string("Rotation\t") + (c.RotationDir[k] == 1 ? "CW" : "CCW "));
      out.Add("Trigger Voltage\t" + Num(c.TriggerVolts[k]));
      out.Add(std::string("Trigger Direction\t") +
              (c.TriggerSlope[k] == 1 ? "POS (+)" : "NEG (-)"));
    } else {
      out.Add("Integration\t" + NameOf(IntegrationNames, c.Integration[k]));
    }
  }

  // The comments section appears only when the first comment date is positive; the five comment
  // lines are joined with no separator into one report line.
  if (a.CommentDate[1] > 0) {
    out.Empty(2);
    out.Add("COMMENTS: ");
    out.Empty();
    std::string comments;
    for (int i = 1; i <= 5; ++i) comments += a.CommentLine[i].str();
    out.Add(comments);
  }
}

}  // namespace

std::string BalanceReportText(const Project& m, const BalanceSolution& s, Date now) {
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  const int positions = static_cast<int>(ResponseChannelList(m).size());

  ReportLines out;
  out.Empty();
  out.Add("Orvella v." + FormatPattern(kVersionMajor, "#0.") + FormatPattern(kVersionMinor, "#0.") +
          FormatPattern(kVersionRevision, "#0"));
  out.Add("PROJECT Path: " + m.ProjectPath);
  out.Add("REPORT Date:  " + FormatDate(now));
  out.Empty(2);

  AddVibrationData(out, m, ReportedSlots(m, s));
  if (!s.FromStoredCoefficients) AddTrialWeights(out, m, planes);
  AddSolution(out, m, s, planes);
  AddCoefficients(out, s, planes, positions);

  // ExpectedResults is indexed from 1, in the order of ResponseChannelList, hence the
  // pre-increment of j.
  if (positions > planes) {
    const auto& c = m.ProjectSetup.Channels;
    out.Empty(2);
    out.Add("EXPECTED Results:   (1xA @ 1xP)");
    int j = 0;
    for (int k : ResponseChannelList(m))
      out.Add(Trim(c.ChannelName[k].str()) + "\t" + VectorText(s.ExpectedResults[++j]));
  }

  AddSettings(out, m);
  return out.text();
}

std::string BalanceReportFileText(const std::string& reportText) {
  return reportText + "\r\n";
}

bool WriteBalanceReport(Project& m, const BalanceSolution& s, const std::string& fileName,
                        Clipboard& clipboard, const std::string& sections) {
  // The caller's sections are appended before both outputs, so the file and the clipboard hold the
  // same text apart from the file's extra line end.
  const std::string text = BalanceReportText(m, s, m.clock().Now().date) + sections;
  if (m.DisplayPrefs.ReportViewer == 0) {
    const std::string file = BalanceReportFileText(text);
    // Returning here, before SetText, is what leaves the clipboard unchanged on a failed write.
    if (!m.files().WriteAll(fileName, std::vector<std::uint8_t>(file.begin(), file.end())))
      return false;
  }
  clipboard.SetText(text);
  return true;
}

}  // namespace orvella
