// The rules of the solution window: the grid of planes (keep mark,
// correction or its split onto fixed locations, influence coefficients) and
// response channels (inclusion mark, expected result), the clicks that keep
// or remove a trial weight and take channels out of the solution, the
// Goodman option, and the report viewer the third button starts. The window
// copies these texts and marks into its controls and asks the main window
// to recompute when a click says so.
#pragma once

#include <string>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "model/Project.h"

namespace orvella {

enum class GridMark { None, Yes, No };

struct SolutionCell {
  std::string text;
  GridMark mark = GridMark::None;
};

// N + 3 columns, P + 3 rows; row 0 and column 0 fixed. Row 1 holds the
// channel marks, rows 2..P + 1 the planes, the last row the expected
// results; row 1 is 1 twip high (hidden) when N <= P, as no channel can be
// left out then.
struct SolutionGrid {
  int planes = 1;     // P
  int positions = 0;  // N
  std::vector<int> columnTwips;
  std::vector<int> rowTwips;
  std::vector<int> channelOfPosition;  // entry j - 1: channel of position j
  std::vector<std::vector<SolutionCell>> cells;

  int rows() const { return static_cast<int>(cells.size()); }
  int columns() const { return static_cast<int>(columnTwips.size()); }
  bool channelRowsShown() const { return positions > planes; }
  SolutionCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  const SolutionCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
};

constexpr int kSolutionRowTwips = 500;
constexpr int kHiddenRowTwips = 1;

// Lays out the grid for the current P and N with its headers.
SolutionGrid SetupGridSolution(const Project& m);

// Fills the marks and texts from the last solution. With a weight unit
// ("g", "oz", "kg") the corrections are in it, the coefficients in weight
// per unit of the sensor's vibration. The expected results are in the
// sensor's unit.
void UpdateGridSolution(const Project& m, const BalanceSolution& s, SolutionGrid& grid,
                        const std::string& weightUnit = {});

// "Trim Balance Solution" in a trim solution, else "Trial Balance Solution".
// A solution from a stored-coefficients file made no trial runs, and its
// caption says where its coefficients came from instead.
std::string SolutionCaption(const Project& m, const std::string& coefficientsFile = {});

// Whether the plane's correction is shown split onto two fixed locations:
// the plane has fixed locations and the split could be computed (opposite
// or identical locations show the correction itself).
bool ShowsSplit(const Project& m, const BalanceSolution& s, int plane);

// Column 2 of a plane: the split as "lower  upper", or the correction;
// "40.00 g @ 070°" with a weight unit.
std::string CorrectionText(const Project& m, const BalanceSolution& s, int plane,
                           const std::string& weightUnit = {});

// An influence coefficient as weight per unit at the coefficient's angle
// ("5.000 g/g's @ 110°" with the unit "g/g's"), "-" for a coefficient of
// magnitude 0.
std::string CoefficientText(RectVec coefficient, const std::string& unit = {});

// The heading above the grid: each plane's keep choice in words, so that
// a removed trial weight the solution counts on (or the reverse) is seen
// before the corrections go on: "Trial weights:   Plane 1 KEEP (left on)
// Plane 2 REMOVE (still on: take it off)", and on a second line which trial
// weights are on the machine now and which to take off before fitting the
// corrections (TrialWeightsOfStepText). In a trim solution the choices no
// longer change the result and the heading says so. A solution from a
// stored-coefficients file had no trial weights: the heading names the
// file (its name, without the folder).
std::string KeepHeadingText(const Project& m, const std::string& coefficientsFile = {});

// A click on a grid cell. Outside a trim solution, the keep column of a
// plane row toggles KeepTrialWeight; with more channels than planes, the
// channel row takes a channel back or leaves it out while more than P stay
// included. Returns true when the solution must be recomputed.
bool SolutionGridClick(Project& m, const SolutionGrid& grid, int row, int column);

// The Goodman box: shown for P >= 2 and N > P; its value is GoodmanOption,
// a stored value outside 0..1 being reset to 0.
bool GoodmanVisible(const Project& m);
int GoodmanValue(Project& m);
void SetGoodmanOption(Project& m, int checked);

// The third report button: its tool tip and what it starts.
std::string ReportViewerToolTip(const Project& m);

struct ViewerLaunch {
  enum class Kind { OpenFile, StartProgram } kind = Kind::OpenFile;
  std::string file;     // OpenFile: the report file
  std::string program;  // StartProgram: the program and its arguments
  std::vector<std::string> arguments;
  std::string displayName;  // for the message when it cannot be started
};

// Viewer 1 starts the word processor and 2 the spreadsheet, both without a
// file (the report is on the clipboard); otherwise the report file
// ProjectPath + ".txt" opens in the desktop's text viewer.
ViewerLaunch ReportViewerLaunch(const Project& m);

// The message shown when the viewer cannot be started.
std::string ViewerFailedMessage(const ViewerLaunch& launch);

}  // namespace orvella
