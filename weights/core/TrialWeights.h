// The rules of the trial weights window: which plane a step shows, the grid
// of one plane's ten weights (free angles) or of its fixed balance locations,
// how a typed cell is shown and stored back, the effective-weight label and
// the location settings with their checks. The window only copies these
// texts into its controls; every change goes into the project data at once.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella {

constexpr int kAnyLocation = 0;
constexpr int kFixedLocations = 1;
constexpr int kDefaultLocationCount = 10;

// Grid geometry in twips: number, weight and angle columns.
constexpr std::array<int, 3> kWeightGridColumnTwips = {375, 850, 850};

// Any non-zero LocationMode is taken as fixed locations, as the solution's
// split and the report do.
bool HasFixedLocations(const Project& m, int plane);

// The plane a step shows: (step - 1) / 2 + 1 rounded with halves to even;
// a result outside 1..PlaneCount gives plane 1.
int PlaneOfStep(int step, int planeCount);

// The spacing of fixed locations rounded to whole degrees (halves to even):
// the largest start angle accepted.
int LocationStepDegrees(long count);

// Texts of the weights grid; row 0 holds the headers "NO.", "Weight",
// "Angle", rows 1.. the weights or locations.
struct WeightGrid {
  std::vector<std::array<std::string, 3>> cells;
  int rows() const { return static_cast<int>(cells.size()); }
};

// Everything SetupBWeights shows besides the grid.
struct BWeightsSetup {
  int plane = 1;
  std::string caption;              // "Trial Weights - Balance Plane 1"
  std::string gridToolTip;          // "Trial Weights for Balance Plane  1"
  std::string clearToolTip;         // "Clear Trial Weights for Balance Plane  1"
  int locationMode = kAnyLocation;  // the option button to select
  std::string countText;            // " 10"
  std::string offsetText;           // "000"
  bool locationBoxesEnabled = false;
};

// Works out the plane of the current step and repairs its location
// settings in the model: a count outside 2..360 becomes 10, a start angle
// outside 0..spacing becomes 0.
BWeightsSetup SetupBWeights(Project& m);

// An empty grid with the headers: 11 rows for any location, count + 1 for
// fixed locations.
WeightGrid LayoutGridBPlane(const Project& m, int plane);

// Fills the grid from the plane's entries. With fixed locations every
// entry is placed on the row whose shown angle equals its angle; an entry
// with no weight or with no matching row is cleared in the model.
void FillGridBPlane(Project& m, int plane, WeightGrid& grid);

// Whether a cell may be edited: weight and angle columns of rows 1..,
// the angle column only for any location.
bool CanEditWeightCell(const Project& m, int plane, int row, int column);

// The text a committed cell shows. The weight column takes the magnitude
// format; a text that is not a number is stored as 0 and shown so. The
// angle column takes the format "000"; a text that is not a number is
// shown as typed (and stored as its leading number).
std::string CommittedCellText(int column, const std::string& typed);

// Puts the committed text into the grid and stores the grid back into the
// plane's entries.
void CommitWeightCell(Project& m, int plane, WeightGrid& grid, int row, int column,
                      const std::string& typed);

// Stores the grid into the plane's ten entries: row r is entry r for any
// location; with fixed locations the rows holding a weight above 0 become
// entries 1, 2, … (at most ten) at their shown whole-degree angle. The
// remaining entries are set to 0.
void StoreGridBPlane(Project& m, int plane, const WeightGrid& grid);

// "Effective Weight:", a line break, the magnitude, "   @   ", the angle
// "000", the degree sign and a blank.
std::string EffectiveWeightText(const Project& m, int plane);

// The outcome of leaving a location box: the text the box shows now and
// whether the value was taken. A refused value has shown its message
// through the model's operator.
struct LocationEntry {
  bool accepted = false;
  std::string shownText;
};

// Number of locations: taken for 2 <= value <= 360, stored rounded with
// halves to even.
LocationEntry EnterLocationCount(Project& m, int plane, const std::string& text);
// Start angle: taken for 0 <= value <= spacing, stored as typed.
LocationEntry EnterStartAngle(Project& m, int plane, const std::string& text);

// Whether the plane's trial weight stays installed for the following runs
// (KeepTrialWeight): the solution counts on a kept weight being still on,
// and on a removed one being off, so the choice is made where the weight
// is entered.
bool KeepsTrialWeight(const Project& m, int plane);
void SetKeepTrialWeight(Project& m, int plane, bool keep);
// The caption and tool tip of the keep box.
std::string KeepCaption();
std::string KeepToolTip();

// Clears the ten weights and angles of one plane, or of planes
// 1..PlaneCount.
void ClearTrialWeights(Project& m, int plane);
void ClearAllTrialWeights(Project& m);

// A text as a number: its leading number, 0 when there is none; and whether
// the whole text (blanks aside) is a number.
double LeadingValue(const std::string& text);
bool IsNumberText(const std::string& text);

}  // namespace orvella
