/*
 * Builds the shared operations fixture. The constructor links a project model to the recording
 * operator, the switchable store, the fixed clock and a temporary program folder. It then attaches
 * the fixture's run state and saves a one-plane project. MakeProject resets the model to defaults
 * and writes each project part, the layout and the display preferences. Record fills one run slot
 * with a speed and 1x readings.
 */
#include "tests/operations/OperationsFixture.h"

#include "mainwindow/core/StepRules.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella::test {

OperationsFixture::OperationsFixture() : model(ui, files, clock, programFolder.path().string()) {
  // The run state is attached before MakeProject runs, so the model already has it while the
  // project is built.
  model.AttachRunState(&run);
  MakeProject(1);
}

void OperationsFixture::MakeProject(int planes) {
  model.ProjectPath = Path("Rotor");
  SetProjectDefaults(model);
  WindowLayoutDefaults(model);
  DisplayPrefsDefaults(model);
  model.RunData.PlaneCount = static_cast<Integer>(planes);
  model.RunData.CurrentStep = 0;
  UpdateDerivedFactors(model);
  ResizeBlocks(model, false);
  BuildOperationNames(model);
  // Parts 1 to 3, the window layout and the display preferences are each saved, so every file of
  // the project exists under ProjectPath.
  SaveProjectPart(model, 1);
  SaveProjectPart(model, 2);
  SaveProjectPart(model, 3);
  SaveWindowLayout(model);
  SaveDisplayPrefs(model);
}

void OperationsFixture::Record(int slot, float rpm, float amp, float phase) {
  auto& r = model.RunData.Results[slot];
  r.RPM = rpm;
  model.RunData.Stamps[slot].RPM = rpm;
  for (int ch : ResponseChannels(model)) {
    r.Amp1x[ch] = amp;
    r.Phase1x[ch] = phase;
    // Overall is 1.5 times the 1x amplitude: amp 0.5 gives 0.75, the OAll value that
    // RunSummaryText is expected to show.
    r.Overall[ch] = amp * 1.5f;
  }
}

}  // namespace orvella::test
