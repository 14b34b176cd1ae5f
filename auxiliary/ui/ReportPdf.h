// The balance report as a PDF (Qt's PDF writer): the report text on A4
// pages in a monospaced font, its tab-separated columns lined up every 16
// characters as a text viewer shows them (a smaller font or a landscape page
// when the widest line needs it), followed by a page with the polar plot of
// the corrections as the solution window draws it. Needs a QGuiApplication
// (fonts); no widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "weights/core/PolarGeometry.h"

namespace orvella {

// What the plot page draws, taken from a solution when its report is
// written: a window that shows the report later (when the project may have
// moved on) draws the solution the report came from.
struct ReportPlot {
  std::string title;  // "Trial Balance Solution" or "Trim Balance Solution"
  PolarFrame frame;
  std::vector<PlotArrow> arrows;
};
ReportPlot ReportPlotOf(const Project& m, const BalanceSolution& s);

// The PDF's bytes; nullopt when it cannot be drawn. Without a plot (a
// report read back from its file alone) the plot page is left out.
std::optional<std::vector<std::uint8_t>> ReportPdfBytes(const std::string& reportText,
                                                        const ReportPlot* plot);

// Writes the PDF through `files`, replacing the file whole or not at all;
// false with `error` set ("cannot write F: cause") when it cannot be.
bool WriteReportPdf(FileStore& files, const std::string& file, const std::string& reportText,
                    const ReportPlot* plot, std::string* error);
// The same on the disk.
bool WriteReportPdf(const std::string& file, const std::string& reportText, const ReportPlot* plot,
                    std::string* error);

// The same with the plot of `s` (none when either is null).
bool WriteReportPdf(FileStore& files, const std::string& file, const std::string& reportText,
                    const Project* m, const BalanceSolution* s, std::string* error);

}  // namespace orvella
