/*
 * Keeps a plane's trial weights in the project in step with the text grid of the trial weights
 * window. SetupBWeights picks the plane of the current step and repairs its location settings.
 * LayoutGridBPlane sizes the grid and FillGridBPlane writes the project's entries into it.
 * CommitWeightCell reformats one typed cell and hands the whole grid to StoreGridBPlane, which
 * rewrites every entry of the plane. With fixed locations a weight finds its row by matching
 * angles, so the location count and offset must be settled before the grid is laid out and filled.
 */
#include "weights/core/TrialWeights.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "balance/BalanceCalcs.h"
#include "model/Units.h"

namespace orvella {

namespace {

int RoundHalfEven(double v) {
  // nearbyint follows the current rounding mode, which is round-half-to-even by default: 2.5 gives
  // 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(v));
}

bool ValidCount(long count) {
  return count >= 2 && count <= 360;
}

// The angle of fixed location r (1..count) in degrees.
double LocationAngle(const Project& m, int plane, int row) {
  const auto& planes = m.ProjectSetup.Planes;
  // Row r is at (r - 1) · 360 / count + offset: a count of 8 with offset 10 gives 10, 55, 100 …
  // 325 for rows 1..8.
  return static_cast<double>(row - 1) * 360.0 / static_cast<double>(planes.LocationCount[plane]) +
         static_cast<double>(planes.LocationOffset[plane]);
}

std::string Trimmed(const std::string& s) {
  // Only spaces and tabs are trimmed; a newline or other whitespace counts as content.
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

double LeadingValue(const std::string& text) {
  const double v = LeadingNumber(text);
  // A non-finite leading number is treated like no number and gives 0.
  return std::isfinite(v) ? v : 0;
}

bool IsNumberText(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  // The character filter rejects text such as "inf", "nan" or "0x1A" that strtod would accept.
  // strtod must then consume the whole text, so "1.2.3" and "5-" fail.
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(v);
}

bool HasFixedLocations(const Project& m, int plane) {
  return m.ProjectSetup.Planes.LocationMode[plane] != 0;
}

int PlaneOfStep(int step, int planeCount) {
  // Steps 1..6 give 1, 1.5, 2, 2.5, 3, 3.5, which round to planes 1, 2, 2, 2, 3, 4. Step 0 gives
  // 0.5, which rounds to 0 and falls back to plane 1.
  const int p = RoundHalfEven((step - 1) / 2.0 + 1.0);
  return p >= 1 && p <= planeCount ? p : 1;
}

int LocationStepDegrees(long count) {
  // A count of 7 gives 51.43, so 51; a count of 16 gives 22.5, which rounds to 22.
  return RoundHalfEven(360.0 / static_cast<double>(count));
}

BWeightsSetup SetupBWeights(Project& m) {
  BWeightsSetup s;
  s.plane = PlaneOfStep(m.RunData.CurrentStep, m.RunData.PlaneCount);
  const std::string number = FormatStr(s.plane);
  s.caption = "Trial Weights - Balance Plane" + number;
  s.gridToolTip = "Trial Weights for Balance Plane " + number;
  s.clearToolTip = "Clear Trial Weights for Balance Plane " + number;

  auto& planes = m.ProjectSetup.Planes;
  s.locationMode = HasFixedLocations(m, s.plane) ? kFixedLocations : kAnyLocation;
  // The count is repaired before the spacing is computed from it.
  if (!ValidCount(planes.LocationCount[s.plane]))
    planes.LocationCount[s.plane] = kDefaultLocationCount;
  s.countText = FormatStr(planes.LocationCount[s.plane]);
  const int step = LocationStepDegrees(planes.LocationCount[s.plane]);
  // With 10 locations the spacing is 36, so an offset above 36 or below 0 resets to 0.
  if (planes.LocationOffset[s.plane] < 0 || planes.LocationOffset[s.plane] > step)
    planes.LocationOffset[s.plane] = 0;
  s.offsetText = FormatPattern(planes.LocationOffset[s.plane], "000");
  s.locationBoxesEnabled = s.locationMode == kFixedLocations;
  return s;
}

WeightGrid LayoutGridBPlane(const Project& m, int plane) {
  WeightGrid g;
  // Any location gives kWeightsPerPlane rows plus the header. An invalid fixed count uses the
  // default here without writing it back, since the project is const.
  int rows = kWeightsPerPlane + 1;
  if (HasFixedLocations(m, plane)) {
    const long count = m.ProjectSetup.Planes.LocationCount[plane];
    rows = static_cast<int>(ValidCount(count) ? count : kDefaultLocationCount) + 1;
  }
  g.cells.resize(static_cast<std::size_t>(rows));
  g.cells[0] = {"NO.", "Weight", "Angle"};
  return g;
}

void FillGridBPlane(Project& m, int plane, WeightGrid& grid) {
  auto& tw = m.RunData.TrialWeights[plane];
  const bool fixed = HasFixedLocations(m, plane);
  // A grid laid out for another count would place weights on wrong rows.
  if (fixed && !ValidCount(m.ProjectSetup.Planes.LocationCount[plane]))
    m.ProjectSetup.Planes.LocationCount[plane] = kDefaultLocationCount;
  for (int r = 1; r < grid.rows(); ++r) {
    auto& row = grid.cells[static_cast<std::size_t>(r)];
    row[0] = FormatPattern(r, "##");
    if (!fixed) {
      const std::size_t e = static_cast<std::size_t>(r - 1);
      row[1] = e < tw.Weight.size() ? FormatMagnitude(tw.Weight[e]) : "";
      row[2] = e < tw.Angle.size() ? FormatPattern(tw.Angle[e], "000") : "";
    } else {
      // Fixed rows start with weight "0.00" at their location angle; the stored weights are placed
      // on them below.
      row[1] = "0.00";
      row[2] = FormatPattern(LocationAngle(m, plane, r), "000");
    }
  }
  if (!fixed) return;
  for (std::size_t e = 0; e < tw.Weight.size(); ++e) {
    // An entry with no positive weight is zeroed together with its angle.
    if (tw.Weight[e] <= 0) {
      tw.Weight[e] = 0;
      tw.Angle[e] = 0;
      continue;
    }
    bool placed = false;
    for (int r = 1; r < grid.rows() && !placed; ++r) {
      auto& row = grid.cells[static_cast<std::size_t>(r)];
      // The row's shown angle, read back from its text, must equal the stored angle exactly.
      // StoreGridBPlane stores that same read-back value, so a weight stored from this grid finds
      // its row again, while a stored angle that differs by any fraction matches no row.
      if (LeadingValue(row[2]) == static_cast<double>(tw.Angle[e])) {
        row[1] = FormatMagnitude(tw.Weight[e]);
        placed = true;
      }
    }
    // The locations moved away from this weight: it is deleted.
    if (!placed) tw.Weight[e] = 0, tw.Angle[e] = 0;
  }
}

bool CanEditWeightCell(const Project& m, int plane, int row, int column) {
  if (row < 1 || column < 1 || column > 2) return false;
  // Under fixed locations the angles come from the location settings, so only the weight column
  // stays editable.
  return column == 1 || !HasFixedLocations(m, plane);
}

std::string CommittedCellText(int column, const std::string& typed) {
  // Example: the weight "abc" is stored and shown as 0. The angle "12x" is shown as typed and
  // stored as 12 by StoreGridBPlane.
  if (column == 1) return FormatMagnitude(IsNumberText(typed) ? LeadingValue(typed) : 0.0);
  return IsNumberText(typed) ? FormatPattern(LeadingValue(typed), "000") : typed;
}

void CommitWeightCell(Project& m, int plane, WeightGrid& grid, int row, int column,
                      const std::string& typed) {
  // Row bounds are checked here because CanEditWeightCell does not know the grid size.
  if (row < 1 || row >= grid.rows() || !CanEditWeightCell(m, plane, row, column)) return;
  grid.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
      CommittedCellText(column, typed);
  // The whole grid is stored, not only the changed cell.
  StoreGridBPlane(m, plane, grid);
}

void StoreGridBPlane(Project& m, int plane, const WeightGrid& grid) {
  auto& tw = m.RunData.TrialWeights[plane];
  std::size_t next = 0;
  if (!HasFixedLocations(m, plane)) {
    // Under any location, row r fills entry r - 1, and rows beyond the number of entries are
    // ignored.
    for (int r = 1; r < grid.rows() && next < tw.Weight.size(); ++r, ++next) {
      const auto& row = grid.cells[static_cast<std::size_t>(r)];
      tw.Weight[next] = static_cast<Single>(LeadingValue(row[1]));
      tw.Angle[next] = static_cast<Single>(LeadingValue(row[2]));
    }
  } else {
    for (int r = 1; r < grid.rows() && next < tw.Weight.size(); ++r) {
      const auto& row = grid.cells[static_cast<std::size_t>(r)];
      const double w = LeadingValue(row[1]);
      // Rows with no positive weight are skipped and the rest are packed in row order: weights on
      // rows 3 and 7 become entries 0 and 1.
      if (w <= 0) continue;
      tw.Weight[next] = static_cast<Single>(w);
      tw.Angle[next] = static_cast<Single>(LeadingValue(row[2]));
      ++next;
    }
  }
  // Zeroing the remaining entries stops values from an earlier, longer packing from surviving.
  for (; next < tw.Weight.size(); ++next) tw.Weight[next] = 0, tw.Angle[next] = 0;
}

std::string EffectiveWeightText(const Project& m, int plane) {
  const PolarVec w = CalcEffWt(m, plane).polar;
  return "Effective Weight:\n" + FormatMagnitude(w.mag) + "   @   " + FormatPattern(w.deg, "000") +
         "\u00B0 ";
}

LocationEntry EnterLocationCount(Project& m, int plane, const std::string& text) {
  auto& count = m.ProjectSetup.Planes.LocationCount[plane];
  const double v = LeadingValue(text);
  // Only the leading number counts: "12 pcs" gives 12, while text with no number gives 0 and is
  // refused. 7.5 is stored as 8.
  if (v >= 2 && v <= 360) {
    count = RoundHalfEven(v);
    return {true, FormatStr(count)};
  }
  m.ui().ShowMessage("Invalid Value Entered.\n2 < Balance Locations < 360");
  // The count is left unchanged and its current text is returned so the box can show it again.
  return {false, FormatStr(count)};
}

LocationEntry EnterStartAngle(Project& m, int plane, const std::string& text) {
  auto& planes = m.ProjectSetup.Planes;
  // A count below 2 is reset in the project before the spacing is computed from it.
  if (planes.LocationCount[plane] < 2) planes.LocationCount[plane] = kDefaultLocationCount;
  const int step = LocationStepDegrees(planes.LocationCount[plane]);
  const double v = LeadingValue(text);
  // With 10 locations, 0..36 is accepted and 36.5 refused; an accepted value is stored without
  // rounding.
  if (v >= 0 && v <= step) {
    planes.LocationOffset[plane] = static_cast<Single>(v);
    return {true, FormatPattern(planes.LocationOffset[plane], "000")};
  }
  m.ui().ShowMessage("Invalid Value Entered.\n0. < Starting Angle < " + FormatPattern(step, "000"));
  return {false, FormatPattern(planes.LocationOffset[plane], "000")};
}

bool KeepsTrialWeight(const Project& m, int plane) {
  return m.RunData.TrialWeights[plane].KeepTrialWeight != 0;
}

void SetKeepTrialWeight(Project& m, int plane, bool keep) {
  m.RunData.TrialWeights[plane].KeepTrialWeight = keep ? kTrue : kFalse;
}

std::string KeepCaption() {
  return "Keep this trial weight on\nfor the following runs";
}

std::string KeepToolTip() {
  return "Ticked: leave this trial weight installed for the following trial runs and the trim "
         "run.\nNot ticked: remove it once its trial run is saved.\nThe solution counts on "
         "the weight being where this box says.";
}

void ClearTrialWeights(Project& m, int plane) {
  ClearPlaneWeights(m, plane);
}

void ClearAllTrialWeights(Project& m) {
  // A PlaneCount of 0 or below clears no plane.
  for (int p = 1; p <= std::clamp<int>(m.RunData.PlaneCount, 0, kMaxPlanes); ++p)
    ClearPlaneWeights(m, p);
}

}  // namespace orvella
