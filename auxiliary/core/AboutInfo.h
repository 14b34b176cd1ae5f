// The about window's texts and its system-information command. Outside
// programs are started through ProgramLauncher, so tests record what would
// be started and never start anything.
#pragma once

#include <string>
#include <vector>

#include "model/Services.h"

namespace orvella::auxiliary {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // The full path of an installed program found on the search path, or "".
  virtual std::string Find(const std::string& program) const = 0;
  // Starts a program without waiting for it (an argument list, never a shell
  // text); false when it could not be started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The system-information programs looked for, in order of preference.
const std::vector<std::string>& SystemInfoPrograms();

// Starts the first installed system-information program; when none is
// installed, tells the operator "System Information Is Unavailable At This
// Time". A program that is found but fails to start ends the command
// silently. Returns true when a program was started.
bool ShowSystemInfo(ProgramLauncher& launcher, Operator& ui);

std::string AboutCaption();         // "About Orvella"
std::string AboutVersionText();     // "Version 4.0.0", a line break, the legal notice
std::string AboutDisclaimerText();  // four sentences, the last on a line of its own

}  // namespace orvella::auxiliary
