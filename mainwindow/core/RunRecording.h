// Committing a measured run: the core of the main window's "Save Data"
// button (and the Control menu's "Save Balance Operation Data"), shared with
// the command-line companion.
#pragma once

#include "model/Project.h"

namespace orvella {

struct SaveDataResult {
  bool saved = false;   // the run slot's results and blocks are in the file
  bool paused = false;  // a running acquisition was paused on the saved data
};

// Stores the current run slot's results and its waveform and spectrum
// blocks (project parts 2 and 3); then, if acquisition is running
// (AcqContinue), pauses it so the display freezes on the saved data. Both
// land in the file together or not at all; a save that fails is reported to
// the operator with its cause and leaves the acquisition running.
SaveDataResult SaveData(Project& m, RunState& run);

// The run-state side of "Pause / Continue Acquisition": toggles AcqContinue
// and returns the new value (true: acquiring).
bool PauseContinue(RunState& run);

}  // namespace orvella
