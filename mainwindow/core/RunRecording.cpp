#include "mainwindow/core/RunRecording.h"

#include "model/ProjectFiles.h"

namespace orvella {

SaveDataResult SaveData(Project& m, RunState& run) {
  SaveDataResult result;
  // The results and the blocks land in one replacement of the file.
  if (!StoreProjectParts(m, {2, 3})) {
    m.ui().ShowMessage(
        SaveFailureText("the vibration data", ProjectFileName(m), m.files().WriteError()),
        MessageIcon::Exclamation);
    return result;
  }
  result.saved = true;
  if (run.AcqContinue()) {
    PauseContinue(run);
    result.paused = true;
  }
  return result;
}

bool PauseContinue(RunState& run) {
  return run.TogglePause(false);
}

}  // namespace orvella
