/*
 * Supplies the texts of the about window and starts an outside program that shows system
 * information.
 */
#include "auxiliary/core/AboutInfo.h"

#include "model/Version.h"

namespace orvella::auxiliary {

const std::vector<std::string>& SystemInfoPrograms() {
  static const std::vector<std::string> programs = {"hardinfo2", "hardinfo", "kinfocenter"};
  return programs;
}

bool ShowSystemInfo(ProgramLauncher& launcher, Operator& ui) {
  // Tries the programs in list order and stops at the first one that Find resolves. Start's result
  // is returned as it is, so a found program that fails to start gives false with no message.
  for (const auto& name : SystemInfoPrograms()) {
    const std::string path = launcher.Find(name);
    if (!path.empty()) return launcher.Start(path, {});
  }
  ui.ShowMessage("System Information Is Unavailable At This Time", MessageIcon::Information);
  return false;
}

std::string AboutCaption() {
  return "About Orvella";
}

std::string AboutVersionText() {
  // Built from the version constants: for example, 1, 2 and 3 give "Version 1.2.3", followed by
  // the notice on the next line.
  return "Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision) + "\n" +
         "Copyright (C) The Orvella developers. Distributed with its source code.";
}

std::string AboutDisclaimerText() {
  return "Orvella computes correction weights only from the measurements and settings it is "
         "given. Check every weight, its mass and its angle against the machine's own limits "
         "before installing it. Run the machine only with its guards in place and within its "
         "permitted speed.\n"
         "The authors accept no liability for damage or injury arising from the use of this "
         "program.";
}

}  // namespace orvella::auxiliary
