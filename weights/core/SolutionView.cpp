/*
 * Builds the solution window's grid, captions, headings and viewer settings from a Project and a
 * BalanceSolution. SetupGridSolution fixes the layout and headers for P planes and N positions.
 * UpdateGridSolution then writes marks and texts into that same grid, reaching channels through
 * channelOfPosition. SolutionGridClick changes the project's keep and exclusion flags and returns
 * true when the caller must recompute the solution before updating the grid again. The Goodman and
 * viewer functions read or repair single project settings.
 */
#include "weights/core/SolutionView.h"

#include <algorithm>
#include <filesystem>

#include "model/Units.h"
#include "weights/core/TrialWeightsOnMachine.h"

namespace orvella {

namespace {

int PlanesOf(const Project& m) {
  // Clamping keeps a PlaneCount of 0 or above kMaxPlanes from giving an empty or oversized grid
  // and loop range.
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

bool Excluded(const Project& m, int channel) {
  return m.ProjectSetup.Channels.ExcludeFromSolution[channel] != 0;
}

// "40.00 g @ 070°"; without a unit as VectorText writes it.
std::string WithUnit(PolarVec v, const std::string& unit) {
  // An empty unit adds neither the unit nor its leading space.
  return FormatMagnitude(v.mag) + (unit.empty() ? "" : " " + unit) + " @ " + AngleText(v.deg);
}

// Weight per unit of vibration: "g/g's", "oz/(mm/s)".
std::string PerUnit(const std::string& weight, const std::string& vibration) {
  // With no weight unit the coefficient unit is empty too, so coefficients then show no unit at
  // all.
  if (weight.empty()) return "";
  return weight + "/" +
         (vibration.find('/') != std::string::npos ? "(" + vibration + ")" : vibration);
}

}  // namespace

SolutionGrid SetupGridSolution(const Project& m) {
  SolutionGrid g;
  g.planes = PlanesOf(m);
  g.channelOfPosition = ResponseChannelList(m);
  g.positions = static_cast<int>(g.channelOfPosition.size());
  // Example: P = 2 and N = 3 give 6 columns (plane, keep, correction, three positions) and 5 rows
  // (header, channel marks, two planes, expected results).
  const int columns = g.positions + 3, rows = g.planes + 3;

  g.columnTwips = {1000, 800, 1500};
  // The first three columns keep their own widths; every position column gets 1200 twips.
  g.columnTwips.resize(static_cast<std::size_t>(columns), 1200);
  g.rowTwips.assign(static_cast<std::size_t>(rows), kSolutionRowTwips);
  g.cells.assign(static_cast<std::size_t>(rows),
                 std::vector<SolutionCell>(static_cast<std::size_t>(columns)));

  g.at(0, 0).text = "Plane";
  g.at(0, 1).text = "Keep Trial WT";
  g.at(0, 2).text = "Balance Solution (ADD Weights:)";
  const auto& names = m.ProjectSetup.Channels.ChannelName;
  for (int j = 1; j <= g.positions; ++j)
    g.at(0, j + 2).text =
        "Influence Coeff " + names[g.channelOfPosition[static_cast<std::size_t>(j - 1)]].str();
  g.at(1, 0).text = "Balance Plane(s)";
  g.at(rows - 1, 0).text = "Expected Result(s)";
  // The channel marks only where a channel can be left out; the expected
  // result of every sensor always.
  if (!g.channelRowsShown()) g.rowTwips[1] = kHiddenRowTwips;
  return g;
}

std::string SolutionCaption(const Project& m, const std::string& coefficientsFile) {
  // A non-empty file name selects the stored-coefficients wording; TrimMode then picks between the
  // trim and plain forms.
  if (!coefficientsFile.empty())
    return m.Run().TrimMode() ? "Trim Balance Solution (Stored Coefficients)"
                              : "Balance Solution (Stored Coefficients)";
  return m.Run().TrimMode() ? "Trim Balance Solution" : "Trial Balance Solution";
}

bool ShowsSplit(const Project& m, const BalanceSolution& s, int plane) {
  // All three must hold: fixed locations, at least one location, and a split the solver marked
  // done.
  return m.ProjectSetup.Planes.LocationMode[plane] != 0 &&
         m.ProjectSetup.Planes.LocationCount[plane] >= 1 && s.SplitDone[plane];
}

std::string CorrectionText(const Project& m, const BalanceSolution& s, int plane,
                           const std::string& weightUnit) {
  if (ShowsSplit(m, s, plane))
    return WithUnit(s.SplitLow[plane], weightUnit) + "  " +
           WithUnit(s.SplitHigh[plane], weightUnit);
  return WithUnit(s.Corrections[plane], weightUnit);
}

std::string CoefficientText(RectVec coefficient, const std::string& unit) {
  const PolarVec c = RectToPolar(coefficient);
  // The zero check keeps the reciprocal below defined.
  if (c.mag == 0) return "-";
  // The shown magnitude is 1 / |c| at c's own angle: a coefficient of magnitude 0.2 at 110° shows
  // magnitude 5 at 110°.
  return WithUnit({static_cast<float>(1.0 / c.mag), c.deg}, unit);
}

void UpdateGridSolution(const Project& m, const BalanceSolution& s, SolutionGrid& g,
                        const std::string& weightUnit) {
  if (g.channelRowsShown()) {
    // When the channel row is hidden its cells keep the None mark.
    for (int j = 1; j <= g.positions; ++j) {
      auto& cell = g.at(1, j + 2);
      const int channel = g.channelOfPosition[static_cast<std::size_t>(j - 1)];
      cell.mark = Excluded(m, channel) ? GridMark::No : GridMark::Yes;
    }
  }
  for (int p = 1; p <= g.planes; ++p) {
    // Plane p sits on row p + 1, so rows 2..P + 1 hold the planes.
    const int row = p + 1;
    g.at(row, 0).text = FormatStr(p);
    g.at(row, 1).mark = m.RunData.TrialWeights[p].KeepTrialWeight ? GridMark::Yes : GridMark::No;
    g.at(row, 2).text = CorrectionText(m, s, p, weightUnit);
    for (int j = 1; j <= g.positions; ++j) {
      const int channel = g.channelOfPosition[static_cast<std::size_t>(j - 1)];
      g.at(row, j + 2).text =
          CoefficientText(s.InfluenceCoeffs[j][p], PerUnit(weightUnit, UnitLabel(m, channel)));
    }
  }
  // One plane read by one sensor is solved exactly and the solver stores
  // no expected result for it: its zero is the answer.
  for (int j = 1; j <= g.positions; ++j) {
    const int channel = g.channelOfPosition[static_cast<std::size_t>(j - 1)];
    // ExpectedResults is indexed by position j, like the coefficients.
    g.at(g.rows() - 1, j + 2).text = WithUnit(s.ExpectedResults[j], UnitLabel(m, channel));
  }
}

std::string KeepHeadingText(const Project& m, const std::string& coefficientsFile) {
  const bool trim = m.Run().TrimMode() != 0;
  const int planes = PlanesOf(m);
  const bool stored = !coefficientsFile.empty();
  const std::string onMachine =
      "\n" + TrialWeightsOfStepText(m, trim ? 2 * planes + 3 : 2 * planes + 1, stored);
  if (stored)
    return "Influence coefficients from " +
           std::filesystem::path(coefficientsFile).filename().string() + onMachine;
  std::string text = trim ? "Trial weights during the trial runs:" : "Trial weights:";
  for (int p = 1; p <= planes; ++p) {
    // The last trial weight stays on after its run until the solution is
    // read, whatever its Keep says.
    const bool kept = m.RunData.TrialWeights[p].KeepTrialWeight != 0;
    // A kept weight reads KEEP on any plane; only a removed weight on the last plane of a trial
    // solution gets the "still on" wording.
    text += "   Plane " + std::to_string(p) +
            (kept                   ? " KEEP (left on)"
             : p == planes && !trim ? " REMOVE (still on: take it off)"
                                    : " REMOVE (taken off)");
  }
  return text + onMachine;
}

bool SolutionGridClick(Project& m, const SolutionGrid& g, int row, int column) {
  // Keep is toggled only outside trim mode and only on plane rows; row r belongs to plane r - 1.
  if (!m.Run().TrimMode() && column == 1 && row >= 2 && row <= g.planes + 1) {
    auto& keep = m.RunData.TrialWeights[row - 1].KeepTrialWeight;
    keep = keep ? kFalse : kTrue;
    return true;
  }
  if (g.channelRowsShown() && row == 1 && column >= 3 && column - 2 <= g.positions) {
    const int channel = g.channelOfPosition[static_cast<std::size_t>(column - 3)];
    auto& flag = m.ProjectSetup.Channels.ExcludeFromSolution[channel];
    // Taking a channel back in is never refused and calls for a recompute.
    if (flag != 0) {
      flag = 0;
      return true;
    }
    int included = 0;
    // Example: P = 2 and N = 4 with one channel excluded leaves 3 included, so one more may be
    // excluded; at 2, further exclusions are refused.
    for (int ch : g.channelOfPosition) included += Excluded(m, ch) ? 0 : 1;
    // At least P channels stay in the solution; a refused click does nothing.
    if (included <= g.planes) return false;
    flag = 1;
    return true;
  }
  // Any other cell changes nothing.
  return false;
}

bool GoodmanVisible(const Project& m) {
  const int n = static_cast<int>(ResponseChannelList(m).size());
  // With P = 2 the box needs at least 3 response channels.
  return PlanesOf(m) >= 2 && n > PlanesOf(m);
}

int GoodmanValue(Project& m) {
  auto& g = m.RunData.GoodmanOption;
  // The repair is written into the project, which is why the project is taken non-const.
  if (g < 0 || g > 1) g = 0;
  return g;
}

void SetGoodmanOption(Project& m, int checked) {
  // Any non-zero checked value is stored as 1.
  m.RunData.GoodmanOption = checked ? 1 : 0;
}

std::string ReportViewerToolTip(const Project& m) {
  switch (m.DisplayPrefs.ReportViewer) {
    case 1:
      return "Start Microsoft Word ";
    case 2:
      return "Start Microsoft Excel ";
    // Every value other than 1 and 2, including 0, gets the text-file tool tip.
    default:
      return "Start Notepad - Copy and Paste Balance Solution";
  }
}

ViewerLaunch ReportViewerLaunch(const Project& m) {
  ViewerLaunch v;
  switch (m.DisplayPrefs.ReportViewer) {
    case 1:
      v.kind = ViewerLaunch::Kind::StartProgram;
      v.program = "libreoffice";
      v.arguments = {"--writer"};
      v.displayName = "LibreOffice Writer";
      break;
    case 2:
      v.kind = ViewerLaunch::Kind::StartProgram;
      v.program = "libreoffice";
      v.arguments = {"--calc"};
      v.displayName = "LibreOffice Calc";
      break;
    default:
      v.kind = ViewerLaunch::Kind::OpenFile;
      // ".txt" is appended to the whole path rather than replacing an extension: "pump.prj"
      // becomes "pump.prj.txt".
      v.file = m.ProjectPath + ".txt";
      v.displayName = "the text viewer";
      break;
  }
  return v;
}

std::string ViewerFailedMessage(const ViewerLaunch& launch) {
  // An unopened file is named by its path; a program that did not start is named by its display
  // name and program.
  if (launch.kind == ViewerLaunch::Kind::OpenFile)
    return "Unable to open the Balance Solution report\n" + launch.file +
           "\nNo text viewer is set up for it on this desktop.";
  return "Unable to start " + launch.displayName + ".\n" + launch.displayName +
         " is not installed (program \"" + launch.program +
         "\").\nThe Balance Solution report is on the clipboard.";
}

}  // namespace orvella
