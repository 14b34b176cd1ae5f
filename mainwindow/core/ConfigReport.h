// The configuration report: a plain-text summary of the analyser settings,
// the channel table and the comments, written to ProjectPath + "_Config.txt"
// for the text viewer.
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

// The report text, lines ending with CR LF; `now` is the report date.
std::string ConfigReportText(const Project& m, Date now);

// ProjectPath + "_Config.txt".
std::string ConfigReportFileName(const Project& m);

// Writes the report (date from the model's clock) to fileName, replacing an
// existing file. False when the file cannot be written.
bool WriteConfigReport(Project& m, const std::string& fileName);

}  // namespace orvella
