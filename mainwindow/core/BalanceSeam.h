// The main window's calls into the balance computation: the check before a
// solution and the configuration report.
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

// CheckSolutionData: true when the solution may be computed; otherwise the
// missing-data message has been shown.
bool SolutionDataComplete(Project& m);

// Writes the configuration report to ProjectPath + "_Config.txt"; returns
// the file name, or "" when it could not be written.
std::string WriteConfigReportFile(Project& m);

}  // namespace orvella
