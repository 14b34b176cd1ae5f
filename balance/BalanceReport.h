// The balance report: the vibration data of every run, the trial weights,
// the current trial or trim solution, the influence coefficients, the
// expected results and the acquisition, channel and comment settings, as
// plain text with tab-separated columns and CR LF line ends, so that it
// pastes into a word processor or a spreadsheet. A solution from stored
// coefficients had no trial runs and no trial weights, and its report shows
// neither.
#pragma once

#include <string>

#include "balance/BalanceCalcs.h"
#include "balance/Clipboard.h"

namespace orvella {

// The report text as it goes to the clipboard; `now` is the report date.
std::string BalanceReportText(const Project& m, const BalanceSolution& s, Date now);

// The text as the report file holds it: one more line break at the end.
std::string BalanceReportFileText(const std::string& reportText);

// Builds the report with the model's clock, writes it to fileName when the
// report viewer preference is the text viewer (0), and puts it on the
// clipboard. Returns false, leaving the clipboard unchanged, when the file
// cannot be written; the calling command reports that. `sections` (CR LF
// lines) follow the report: what the balancing options add.
bool WriteBalanceReport(Project& m, const BalanceSolution& s, const std::string& fileName,
                        Clipboard& clipboard, const std::string& sections = "");

}  // namespace orvella
