#include "RunRecording.h"

#include "ProjectFiles.h"

namespace orvella {

SaveDataResult SaveData(Model& m) {
  SaveDataResult result;
  // The results and the blocks land in one replacement of the file.
  if (!StoreProjectParts(m, {2, 3})) {
    m.ui().ShowMessage(
        SaveFailureText("the vibration data", ProjectFileName(m), m.files().WriteError()),
        MessageIcon::Exclamation);
    return result;
  }
  result.saved = true;
  if (m.AcqContinue) {
    PauseContinue(m);
    result.paused = true;
  }
  return result;
}

bool PauseContinue(Model& m) {
  m.AcqContinue = m.AcqContinue ? kFalse : kTrue;
  return m.AcqContinue != 0;
}

}  // namespace orvella
