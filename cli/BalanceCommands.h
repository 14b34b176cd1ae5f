#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "balance/DiscretePieces.h"
#include "balance/IsoVerdict.h"
#include "balance/SolverOptions.h"
#include "model/Types.h"

namespace orvella::cli {

// `report`, `coefficients`, `export` and `config-report`.
void RegisterBalanceCommands(CLI::App& app);

// "dd-mmm-yyyy hh:mm:ss" (English month abbreviation, any letter case) as a
// date; throws CommandError for any other text or an impossible date.
Date ParseReportDate(const std::string& text);

// The balance report of a stored project as its file holds it, computed as
// the solution step does: the missing-data check, the solution, the split
// onto fixed locations. Throws CommandError carrying the messages the
// operator would have seen when there is no solution. Changes no file.
std::string BalanceReportOfProject(const std::string& path, bool trim, bool runout,
                                   std::optional<Date> date);

// What `report` may add to the solution: stored coefficients in place of
// the trial runs, the worst-sensor solver or weight limits, the ISO verdict.
struct ReportOptions {
  bool trim = false, runout = false;
  std::optional<Date> date;
  SolverOptions solver;
  std::string coefficientsFile;        // "": the project's own trial runs
  bool acceptSpeed = false;            // use coefficients measured at another speed
  std::optional<IsoInputs> iso;        // needs trim
  std::string pdfFile;                 // also write the report with its polar plot as PDF
  std::optional<PieceOptions> pieces;  // the pieces nearest the corrections
};
std::string BalanceReportOfProject(const std::string& path, const ReportOptions& options);

// The trial solution's influence coefficients as the coefficients file
// holds them.
std::string CoefficientsOfProject(const std::string& path, bool runout, std::optional<Date> date);

// "P=V" with a plane 1..planes and a value above 0 (or 0 and above with
// allowZero); throws UsageError naming the option otherwise.
std::pair<int, double> ParsePlaneValue(const std::string& text, const std::string& option,
                                       bool allowZero = false);

// "2,5,10,20": piece masses above 0; throws UsageError otherwise.
std::vector<double> ParsePieceMasses(const std::string& text);
// "P=N" or "P=N@OFFSET": plane P has N holes (1 to 360), the first at
// OFFSET degrees; throws UsageError otherwise.
std::pair<int, PiecePlane> ParseHoles(const std::string& text);

// "C=W" with a channel 1..8 and a weight of 0 or more; throws UsageError
// naming the option otherwise.
std::pair<int, double> ParseChannelWeight(const std::string& text, const std::string& option);

// The configuration report of a stored project. Changes no file.
std::string ConfigReportOfProject(const std::string& path, std::optional<Date> date);

}  // namespace orvella::cli
