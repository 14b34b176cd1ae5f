// The balance report as a PDF (Qt's PDF writer): the report text on A4
// pages, its tab-separated columns on tab stops, followed by a page with the
// polar plot of the corrections as the solution window draws it. Needs a
// QGuiApplication (fonts); no widgets.
#pragma once

#include <string>

#include "balance/BalanceCalcs.h"

namespace orvella {

// Writes the PDF; false with `error` set when the file cannot be written.
// Without a model and solution (a report read back from its file) the plot
// page is left out.
bool WriteReportPdf(const std::string& file, const std::string& reportText, const Project* m,
                    const BalanceSolution* s, std::string* error);

}  // namespace orvella
