#include "RunRecording.h"

#include "ProjectFiles.h"

namespace orvella {

SaveDataResult SaveData(Model& m) {
  SaveDataResult result;
  const bool results = SaveProjectPart(m, 2);
  const bool blocks = results && SaveProjectPart(m, 3);
  if (!results || !blocks) {
    m.ui().ShowMessage("Unable to save the vibration data in " + ProjectFileName(m) + ".",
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
