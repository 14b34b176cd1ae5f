/*
 * Turns the step numbering of the balance procedure into what the main window shows. Steps are
 * classed from the plane count, and the ordered list of steps (all of 0..2P+3, or the stored-mode
 * subset) feeds the list rows and menu items, with captions from OpName. Run titles are built from
 * a slot's results. Each function reads the project afresh, so a change of PlaneCount or
 * CurrentStep shows at the next call.
 */
#include "mainwindow/core/StepRules.h"

#include <algorithm>

#include "mainwindow/core/StoredMode.h"
#include "model/Units.h"

namespace orvella {

int PlanesOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

int LastStep(const Project& m) {
  return 2 * PlanesOf(m) + 3;
}

bool IsSolutionStep(const Project& m, int step) {
  const int p = PlanesOf(m);
  return step == 2 * p + 1 || step == 2 * p + 3;
}

bool IsWeightStep(const Project& m, int step) {
  // Odd steps up to 15, less the two solution steps; e.g. with P = 2 steps 1 and 3 are trial
  // weights and 5 and 7 are solutions, and with P = 7 step 15 is the trial solution.
  return step >= 1 && step <= 15 && step % 2 == 1 && !IsSolutionStep(m, step);
}

bool IsRunStep(const Project& m, int step) {
  // E.g. with P = 2 the runs are steps 0, 2 and 4 and the trim run, step 6, while 5 and 7 are
  // excluded as solutions.
  return step >= 0 && step <= 16 && step % 2 == 0 && !IsSolutionStep(m, step);
}

namespace {

std::vector<int> ListedSteps(const Project& m, bool stored) {
  if (stored) return StoredModeSteps(m);
  std::vector<int> steps;
  for (int r = 0; r <= LastStep(m); ++r) steps.push_back(r);
  return steps;
}

std::string CaptionOf(const Project& m, bool stored, int step) {
  // Only the stored mode renames the solution step 2P+1; every other caption comes from OpName.
  if (stored && step == 2 * PlanesOf(m) + 1) return kStoredSolutionCaption;
  return m.OpName[static_cast<std::size_t>(step)];
}

}  // namespace

std::vector<OperationRow> OperationRows(const Project& m, bool stored) {
  std::vector<OperationRow> rows;
  for (int step : ListedSteps(m, stored))
    rows.push_back(
        {std::to_string(step), CaptionOf(m, stored, step), step == m.RunData.CurrentStep});
  return rows;
}

int StepOfRow(const Project& m, bool stored, int row) {
  const auto steps = ListedSteps(m, stored);
  // A row outside the list gives -1 rather than a step, so callers can tell a click below the last
  // row.
  if (row < 0 || row >= static_cast<int>(steps.size())) return -1;
  return steps[static_cast<std::size_t>(row)];
}

int RowOfStep(const Project& m, bool stored, int step) {
  const auto steps = ListedSteps(m, stored);
  // The row is the step's position in the list, which in stored mode differs from the step number;
  // e.g. with P = 2 step 5 is row 1.
  const auto at = std::find(steps.begin(), steps.end(), step);
  return at == steps.end() ? -1 : static_cast<int>(at - steps.begin());
}

std::array<OperationMenuItem, kOperationNames> OperationMenuItems(const Project& m, bool stored) {
  std::array<OperationMenuItem, kOperationNames> items;
  const int last = LastStep(m);
  for (int i = 0; i < kOperationNames; ++i) {
    // In stored mode only 0, 2P+1, 2P+2 and 2P+3 stay visible, though every step up to the last
    // still gets its caption.
    const bool listed = i <= last && (!stored || IsStoredModeStep(m, i));
    items[i].visible = listed;
    items[i].caption = i <= last ? CaptionOf(m, stored, i) : std::string{};
    items[i].checked = listed && i == m.RunData.CurrentStep;
  }
  return items;
}

std::vector<int> ResponseChannels(const Project& m) {
  std::vector<int> channels;
  for (int ch = 1; ch <= kChannels; ++ch) {
    const int type = m.ProjectSetup.Channels.ChannelType[ch];
    // ExcludeFromSolution is not consulted here, so excluded channels are still listed.
    if (type != kTach && type != kUnused) channels.push_back(ch);
  }
  return channels;
}

std::string RunSummaryText(const Project& m, int slot) {
  if (slot < 0 || slot >= kRunSlots) return {};
  const auto& result = m.RunData.Results[slot];
  std::string text;
  for (int ch : ResponseChannels(m)) {
    text += "\n";
    text += Trim(m.ProjectSetup.Channels.ChannelName[ch].str());
    text += " ;  OAll: " + FormatMagnitude(result.Overall[ch]);
    text += " ;  1x Amp @ Phs: " + FormatMagnitude(result.Amp1x[ch]);
    text += " @ " + FormatPattern(result.Phase1x[ch], "000") + " \u00B0";
  }
  return text;
}

std::string RunTitleText(const Project& m, int step) {
  const int slot = SlotOfStep(step);
  // Both the step and the slot it maps to must lie in range, since the step indexes OpName and the
  // slot indexes Results.
  if (slot < 0 || slot >= kRunSlots || step < 0 || step >= kOperationNames) return {};
  return Trim(m.OpName[step]) + "  " + FormatPattern(m.RunData.Results[slot].RPM, "####0.0") +
         " RPM" + RunSummaryText(m, slot);
}

std::string CurrentRunTitle(const Project& m) {
  const int step = m.RunData.CurrentStep;
  return IsRunStep(m, step) ? RunTitleText(m, step) : "Balance Run and Vibration Data...";
}

}  // namespace orvella
