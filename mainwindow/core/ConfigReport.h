// The configuration report: a plain-text summary of the analyser settings,
// the channel table and the comments, written to ProjectPath + "_Config.txt"
// for the text viewer.
#pragma once

#include <string>

#include "model/ProjectModel.h"

namespace orvella {

// The report text, lines ending with CR LF; `now` is the report date.
std::string ConfigReportText(const Model& m, Date now);

// ProjectPath + "_Config.txt".
std::string ConfigReportFileName(const Model& m);

// Writes the report (date from the model's clock) to fileName, replacing an
// existing file. False when the file cannot be written.
bool WriteConfigReport(Model& m, const std::string& fileName);

}  // namespace orvella
