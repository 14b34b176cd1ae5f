#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "Types.h"

namespace orvella::cli {

// `report PATH [--trim] [--runout] [--date ...]` and `config-report PATH [--date ...]`.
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

// The configuration report of a stored project. Changes no file.
std::string ConfigReportOfProject(const std::string& path, std::optional<Date> date);

}  // namespace orvella::cli
