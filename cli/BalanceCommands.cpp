#include "BalanceCommands.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>

#include "BalanceReport.h"
#include "CliSupport.h"
#include "ConfigReport.h"
#include "ProjectFiles.h"
#include "SolutionChecks.h"
#include "Units.h"

namespace orvella::cli {

namespace {

// Holds a project loaded from disk for reading; loading repairs in memory
// and nothing is written back.
struct LoadedProject {
  RecordingOperator ui;
  ReadOnlyFileStore files;
  SystemClock clock;
  Model m{ui, files, clock, DefaultProgramFolder()};

  explicit LoadedProject(const std::string& arg) {
    m.ProjectPath = ProjectPathFromArgument(arg);
    const std::string file = ProjectFileName(m);
    int error = 0;
    if (!files.ReadAll(file, &error))
      throw CommandError("cannot read " + file + ": " + std::strerror(error));
    LoadProject(m);
    BuildOperationNames(m);
  }

  std::string Messages() const {
    std::string text;
    for (const auto& message : ui.messages) text += (text.empty() ? "" : "\n") + message;
    return text;
  }
};

void AddDateOption(CLI::App* command, std::shared_ptr<std::string> date) {
  command->add_option("--date", *date,
                      "report date \"dd-mmm-yyyy hh:mm:ss\" in place of the current time");
}

std::optional<Date> DateOption(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return ParseReportDate(text);
}

}  // namespace

Date ParseReportDate(const std::string& text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  const CommandError bad("invalid date \"" + text + "\" (expected dd-mmm-yyyy hh:mm:ss)");
  // dd-mmm-yyyy hh:mm:ss
  const char* shape = "00-aaa-0000 00:00:00";
  if (text.size() != std::strlen(shape)) throw bad;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    const bool ok = shape[i] == '0'   ? std::isdigit(ch) != 0
                    : shape[i] == 'a' ? std::isalpha(ch) != 0
                                      : text[i] == shape[i];
    if (!ok) throw bad;
  }
  std::string month = text.substr(3, 3);
  for (auto& ch : month) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  int monthNumber = 0;
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) monthNumber = i + 1;
  if (monthNumber == 0) throw bad;
  const int day = std::stoi(text.substr(0, 2));
  const int year = std::stoi(text.substr(7, 4));
  const int hour = std::stoi(text.substr(12, 2));
  const int minute = std::stoi(text.substr(15, 2));
  const int second = std::stoi(text.substr(18, 2));
  if (year < 100 || hour > 23 || minute > 59 || second > 59 || day < 1 || day > 31) throw bad;
  const Date date = DateFromParts(year, monthNumber, day, hour, minute, second);
  // An impossible day (31-Apr) comes back as another date.
  if (std::stoi(FormatDate(date).substr(0, 2)) != day) throw bad;
  return date;
}

std::string BalanceReportOfProject(const std::string& path, bool trim, bool runout,
                                   std::optional<Date> date) {
  LoadedProject project(path);
  Model& m = project.m;
  RunState run;
  run.SetTrimMode(trim);
  run.SetRunoutComp(runout);
  m.AttachRunState(&run);
  BalanceSolution solution;
  if (!CheckSolutionData(m) || !CalcBalanceSolution(m, solution))
    throw CommandError(project.Messages());
  const Date now = date ? *date : m.clock().Now().date;
  return BalanceReportFileText(BalanceReportText(m, solution, now));
}

std::string ConfigReportOfProject(const std::string& path, std::optional<Date> date) {
  LoadedProject project(path);
  const Date now = date ? *date : project.m.clock().Now().date;
  return ConfigReportText(project.m, now);
}

void RegisterBalanceCommands(CLI::App& app) {
  struct ReportArgs {
    std::string path, date;
    bool trim = false, runout = false;
  };
  auto args = std::make_shared<ReportArgs>();
  auto* report = app.add_subcommand(
      "report", "Compute the trial (or trim) solution of a project and print its balance report");
  report->add_option("PATH", args->path, "project path")->required();
  report->add_flag("--trim", args->trim, "the trim solution instead of the trial solution");
  report->add_flag("--runout", args->runout, "with runout compensation");
  report->add_option("--date", args->date,
                     "report date \"dd-mmm-yyyy hh:mm:ss\" in place of the current time");
  report->callback([args] {
    const std::optional<Date> date = DateOption(args->date);
    std::cout << BalanceReportOfProject(args->path, args->trim, args->runout, date) << std::flush;
  });

  auto configPath = std::make_shared<std::string>();
  auto configDate = std::make_shared<std::string>();
  auto* config = app.add_subcommand("config-report", "Print the configuration report of a project");
  config->add_option("PATH", *configPath, "project path")->required();
  AddDateOption(config, configDate);
  config->callback([configPath, configDate] {
    const std::optional<Date> date = DateOption(*configDate);
    std::cout << ConfigReportOfProject(*configPath, date) << std::flush;
  });
}

}  // namespace orvella::cli
