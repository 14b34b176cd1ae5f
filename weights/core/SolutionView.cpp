#include "weights/core/SolutionView.h"

#include <algorithm>
#include <filesystem>

#include "model/Units.h"

namespace orvella {

namespace {

int PlanesOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

bool Excluded(const Project& m, int channel) {
  return m.ProjectSetup.Channels.ExcludeFromSolution[channel] != 0;
}

}  // namespace

SolutionGrid SetupGridSolution(const Project& m) {
  SolutionGrid g;
  g.planes = PlanesOf(m);
  g.channelOfPosition = ResponseChannelList(m);
  g.positions = static_cast<int>(g.channelOfPosition.size());
  const int columns = g.positions + 3, rows = g.planes + 3;

  g.columnTwips = {1000, 800, 1500};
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
  if (!g.channelRowsShown()) {
    g.rowTwips[1] = kHiddenRowTwips;
    g.rowTwips[static_cast<std::size_t>(rows - 1)] = kHiddenRowTwips;
  }
  return g;
}

std::string SolutionCaption(const Project& m, const std::string& coefficientsFile) {
  if (!coefficientsFile.empty())
    return m.Run().TrimMode() ? "Trim Balance Solution (Stored Coefficients)"
                              : "Balance Solution (Stored Coefficients)";
  return m.Run().TrimMode() ? "Trim Balance Solution" : "Trial Balance Solution";
}

bool ShowsSplit(const Project& m, const BalanceSolution& s, int plane) {
  return m.ProjectSetup.Planes.LocationMode[plane] != 0 &&
         m.ProjectSetup.Planes.LocationCount[plane] >= 1 && s.SplitDone[plane];
}

std::string CorrectionText(const Project& m, const BalanceSolution& s, int plane) {
  if (ShowsSplit(m, s, plane))
    return VectorText(s.SplitLow[plane]) + "  " + VectorText(s.SplitHigh[plane]);
  return VectorText(s.Corrections[plane]);
}

std::string CoefficientText(RectVec coefficient) {
  const PolarVec c = RectToPolar(coefficient);
  if (c.mag == 0) return "-";
  return FormatMagnitude(1.0 / c.mag) + " @ " + AngleText(c.deg);
}

void UpdateGridSolution(const Project& m, const BalanceSolution& s, SolutionGrid& g) {
  if (g.channelRowsShown()) {
    for (int j = 1; j <= g.positions; ++j) {
      auto& cell = g.at(1, j + 2);
      const int channel = g.channelOfPosition[static_cast<std::size_t>(j - 1)];
      cell.mark = Excluded(m, channel) ? GridMark::No : GridMark::Yes;
    }
  }
  for (int p = 1; p <= g.planes; ++p) {
    const int row = p + 1;
    g.at(row, 0).text = FormatStr(p);
    g.at(row, 1).mark = m.RunData.TrialWeights[p].KeepTrialWeight ? GridMark::Yes : GridMark::No;
    g.at(row, 2).text = CorrectionText(m, s, p);
    for (int j = 1; j <= g.positions; ++j)
      g.at(row, j + 2).text = CoefficientText(s.InfluenceCoeffs[j][p]);
  }
  if (!g.channelRowsShown()) return;
  for (int j = 1; j <= g.positions; ++j) {
    const PolarVec e = s.ExpectedResults[j];
    g.at(g.rows() - 1, j + 2).text = FormatMagnitude(e.mag) + " @ " + AngleText(e.deg);
  }
}

std::string KeepHeadingText(const Project& m, const std::string& coefficientsFile) {
  if (!coefficientsFile.empty())
    return "Influence coefficients from " +
           std::filesystem::path(coefficientsFile).filename().string();
  std::string text = m.Run().TrimMode() ? "Trial weights during the trial runs:" : "Trial weights:";
  for (int p = 1; p <= PlanesOf(m); ++p)
    text += "   Plane " + std::to_string(p) +
            (m.RunData.TrialWeights[p].KeepTrialWeight ? " KEEP (left on)" : " REMOVE (taken off)");
  return text;
}

bool SolutionGridClick(Project& m, const SolutionGrid& g, int row, int column) {
  if (!m.Run().TrimMode() && column == 1 && row >= 2 && row <= g.planes + 1) {
    auto& keep = m.RunData.TrialWeights[row - 1].KeepTrialWeight;
    keep = keep ? kFalse : kTrue;
    return true;
  }
  if (g.channelRowsShown() && row == 1 && column >= 3 && column - 2 <= g.positions) {
    const int channel = g.channelOfPosition[static_cast<std::size_t>(column - 3)];
    auto& flag = m.ProjectSetup.Channels.ExcludeFromSolution[channel];
    if (flag != 0) {
      flag = 0;
      return true;
    }
    int included = 0;
    for (int ch : g.channelOfPosition) included += Excluded(m, ch) ? 0 : 1;
    // At least P channels stay in the solution; a refused click does nothing.
    if (included <= g.planes) return false;
    flag = 1;
    return true;
  }
  return false;
}

bool GoodmanVisible(const Project& m) {
  const int n = static_cast<int>(ResponseChannelList(m).size());
  return PlanesOf(m) >= 2 && n > PlanesOf(m);
}

int GoodmanValue(Project& m) {
  auto& g = m.RunData.GoodmanOption;
  if (g < 0 || g > 1) g = 0;
  return g;
}

void SetGoodmanOption(Project& m, int checked) {
  m.RunData.GoodmanOption = checked ? 1 : 0;
}

std::string ReportViewerToolTip(const Project& m) {
  switch (m.DisplayPrefs.ReportViewer) {
    case 1:
      return "Start Microsoft Word ";
    case 2:
      return "Start Microsoft Excel ";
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
      v.file = m.ProjectPath + ".txt";
      v.displayName = "the text viewer";
      break;
  }
  return v;
}

std::string ViewerFailedMessage(const ViewerLaunch& launch) {
  if (launch.kind == ViewerLaunch::Kind::OpenFile)
    return "Unable to open the Balance Solution report\n" + launch.file +
           "\nNo text viewer is set up for it on this desktop.";
  return "Unable to start " + launch.displayName + ".\n" + launch.displayName +
         " is not installed (program \"" + launch.program +
         "\").\nThe Balance Solution report is on the clipboard.";
}

}  // namespace orvella
