// The main window's calls into the balance computation: the check before a
// solution and the configuration report. They resolve to the balance
// library's routines when it is part of the build, and to "not available"
// otherwise, so the window builds and runs either way.
#pragma once

#include <string>

#include "ProjectModel.h"

namespace orvella {

// CheckSolutionData: true when the solution may be computed; otherwise the
// missing-data message has been shown. False without the balance library.
bool SolutionDataComplete(Model& m);

// True when the configuration report can be written by this build.
bool ConfigReportAvailable();
// Writes the configuration report to ProjectPath + "_Config.txt"; returns
// the file name, or "" when it could not be written.
std::string WriteConfigReportFile(Model& m);

}  // namespace orvella
