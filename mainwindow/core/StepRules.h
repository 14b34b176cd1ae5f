// The steps of the balance procedure as the main window lists them: which
// steps are runs, trial weights or solutions, the rows of the operations
// list, the items of the Operations menu and the run summary texts.
//
// With P planes the steps are 0..2P+3: 0 the initial run, 2p-1 the trial
// weight of plane p, 2p its trial run, 2P+1 the trial solution, 2P+2 the trim
// run and 2P+3 the trim solution.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella {

// PlaneCount kept to the 1..7 the operation names exist for.
int PlanesOf(const Project& m);
// The last step, 2P+3.
int LastStep(const Project& m);

bool IsSolutionStep(const Project& m, int step);  // 2P+1 or 2P+3
bool IsWeightStep(const Project& m, int step);    // odd 1..15, not a solution step
bool IsRunStep(const Project& m, int step);       // even 0..16, not a solution step

// One row of the operations list GridOPS: the step number and its caption.
struct OperationRow {
  std::string number;
  std::string caption;
  bool current = false;  // shown with a green background
};
// `stored`: the operation "Balance from Stored Coefficients", which lists
// only its own steps (StoredModeSteps) and names 2P+1 kStoredSolutionCaption.
std::vector<OperationRow> OperationRows(const Project& m, bool stored = false);
// The step a row of the list stands for, and the row of a step (-1 when the
// list does not show it).
int StepOfRow(const Project& m, bool stored, int row);
int RowOfStep(const Project& m, bool stored, int step);

// Geometry of GridOPS in twips.
constexpr int kOpsNumberWidth = 500;
constexpr int kOpsCaptionWidth = 1500;
constexpr int kOpsRowHeight = 345;

// Items 0..18 of the Operations menu.
struct OperationMenuItem {
  bool visible = false;
  std::string caption;
  bool checked = false;
};
// Only the listed steps' items are visible.
std::array<OperationMenuItem, kOperationNames> OperationMenuItems(const Project& m,
                                                                  bool stored = false);

// Per response channel: a line break, the channel name, its overall level
// and its 1x amplitude and phase in the run slot.
std::string RunSummaryText(const Project& m, int slot);

// The title above the data grid for a run row of the operations list: the
// caption, the run's speed and RunSummaryText.
std::string RunTitleText(const Project& m, int step);

// The title above the data grid for the project as it is now: the current
// step's RunTitleText when that step is a run, else the design text
// "Balance Run and Vibration Data...".
std::string CurrentRunTitle(const Project& m);

// The response channels (neither Tach nor Unused) in channel order.
std::vector<int> ResponseChannels(const Project& m);

}  // namespace orvella
