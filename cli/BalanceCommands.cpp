/*
 * Adds the report, coefficients, export and config-report commands and the parsers for their
 * option texts. Each command loads a project through LoadedProject, whose read-only store leaves
 * the disk unchanged. The balance commands then attach a RunState set for trim and runout and have
 * the balance code build a solution, and the resulting text is printed or written through a
 * DiskFileStore. BalanceReportOfProject solves either from stored coefficients read from a file or
 * from the project's own runs. It then appends sections for solver options, sensor weights and
 * plane dependence, and, when asked, for the ISO grade and for pieces. Option texts are checked
 * inside the callbacks, and bad input is thrown as UsageError or CommandError.
 */
#include "cli/BalanceCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>

#include "balance/BalanceExtras.h"
#include "balance/BalanceReport.h"
#include "balance/PlaneDependence.h"
#include "balance/ReportSections.h"
#include "balance/RunDataCsv.h"
#include "balance/StoredCoefficients.h"
#include "cli/CliSupport.h"
#include "mainwindow/core/ConfigReport.h"
#include "mainwindow/core/SolutionChecks.h"
#include "mainwindow/core/StoredMode.h"
#include "model/ProjectFiles.h"

#ifdef ORVELLA_CLI_PDF
#include <QGuiApplication>

#include "auxiliary/ui/ReportPdf.h"
#endif
#include "model/Units.h"

namespace orvella::cli {

namespace {

// Holds a project loaded from disk for reading; loading repairs in memory
// and nothing is written back.
struct LoadedProject {
  // Collects the messages the balance code reports; Messages() joins them into the text of a
  // CommandError when a solution cannot be built.
  RecordingOperator ui;
  ReadOnlyFileStore files;
  SystemClock clock;
  // Declared after ui, files and clock, which are passed to it; members are constructed in
  // declaration order, so those three exist before m is built.
  Project m{ui, files, clock, DefaultProgramFolder()};

  // Load failures are thrown by LoadProjectArgument, so a LoadedProject that exists always holds a
  // loaded project with its operation names built.
  explicit LoadedProject(const std::string& arg) {
    LoadProjectArgument(m, arg);
    BuildOperationNames(m);
  }

  // Joins the messages with newlines and adds no trailing newline; the result is empty when
  // nothing was reported.
  std::string Messages() const {
    std::string text;
    for (const auto& message : ui.messages) text += (text.empty() ? "" : "\n") + message;
    return text;
  }
};

// The option writes into *date, so the caller must keep that string alive as long as the command;
// both callers hold it through a shared_ptr captured by their callback.
void AddDateOption(CLI::App* command, std::shared_ptr<std::string> date) {
  command->add_option("--date", *date,
                      "report date \"dd-mmm-yyyy hh:mm:ss\" in place of the current time");
}

// An empty text means --date was not given; nullopt makes the report use the clock's current time
// instead.
std::optional<Date> DateOption(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return ParseReportDate(text);
}

}  // namespace

// Validates the fixed shape, then the month name, the field ranges and the day of the month. Any
// failure throws the same CommandError that quotes the text.
Date ParseReportDate(const std::string& text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  const CommandError bad("invalid date \"" + text + "\" (expected dd-mmm-yyyy hh:mm:ss)");
  // dd-mmm-yyyy hh:mm:ss
  const char* shape = "00-aaa-0000 00:00:00";
  // The text must have exactly as many characters as the shape, 20, so a one-digit day or a
  // missing seconds field is refused here.
  if (text.size() != std::strlen(shape)) throw bad;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    // A '0' in the shape needs a digit and an 'a' needs a letter; any other shape character ('-',
    // ' ', ':') must appear literally.
    const bool ok = shape[i] == '0'   ? std::isdigit(ch) != 0
                    : shape[i] == 'a' ? std::isalpha(ch) != 0
                                      : text[i] == shape[i];
    if (!ok) throw bad;
  }
  // The month is lowered first, so "MAR", "Mar" and "mar" all match.
  std::string month = text.substr(3, 3);
  for (auto& ch : month) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  int monthNumber = 0;
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) monthNumber = i + 1;
  if (monthNumber == 0) throw bad;
  // stoi cannot fail here because every one of these fields was checked to be digits above.
  const int day = std::stoi(text.substr(0, 2));
  const int year = std::stoi(text.substr(7, 4));
  const int hour = std::stoi(text.substr(12, 2));
  const int minute = std::stoi(text.substr(15, 2));
  const int second = std::stoi(text.substr(18, 2));
  // A year below 100 is refused. The day is only checked against 1 to 31 here; a day past its
  // month's end is caught by the round trip below.
  if (year < 100 || hour > 23 || minute > 59 || second > 59 || day < 1 || day > 31) throw bad;
  const Date date = DateFromParts(year, monthNumber, day, hour, minute, second);
  // An impossible day (31-Apr) comes back as another date.
  if (std::stoi(FormatDate(date).substr(0, 2)) != day) throw bad;
  return date;
}

// Forwards to the ReportOptions overload with every other option left at its default.
std::string BalanceReportOfProject(const std::string& path, bool trim, bool runout,
                                   std::optional<Date> date) {
  ReportOptions options;
  options.trim = trim;
  options.runout = runout;
  options.date = date;
  return BalanceReportOfProject(path, options);
}

// Splits at the first '='. For example, "2=150" gives {2, 150}, while "2=150g" and "2x=150" are
// refused because stoi or stod did not consume the whole field. Errors from stoi and stod, such as
// an empty field or an out-of-range number, derive from logic_error and come out as the same
// UsageError.
std::pair<int, double> ParsePlaneValue(const std::string& text, const std::string& option,
                                       bool allowZero) {
  const UsageError bad(option + ": \"" + text + "\" is not PLANE=VALUE (plane 1 to 7, value " +
                       (allowZero ? "0 or more)" : "more than 0)"));
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw bad;
  try {
    std::size_t used = 0;
    const int plane = std::stoi(text.substr(0, eq), &used);
    if (used != eq || plane < 1 || plane > kMaxPlanes) throw bad;
    const std::string number = text.substr(eq + 1);
    const double value = std::stod(number, &used);
    // Negative, infinite and NaN values are always refused; zero is refused only when allowZero is
    // false.
    if (used != number.size() || !std::isfinite(value) || value < 0 || (!allowZero && value == 0))
      throw bad;
    return {plane, value};
  } catch (const std::logic_error&) {
    throw bad;
  }
}

// Same shape as ParsePlaneValue but for a channel from 1 to kChannels. Zero is always accepted and
// means the channel is left out.
std::pair<int, double> ParseChannelWeight(const std::string& text, const std::string& option) {
  const UsageError bad(option + ": \"" + text +
                       "\" is not CHANNEL=WEIGHT (channel 1 to 8, weight 0 or more)");
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw bad;
  try {
    std::size_t used = 0;
    const int channel = std::stoi(text.substr(0, eq), &used);
    if (used != eq || channel < 1 || channel > kChannels) throw bad;
    const std::string number = text.substr(eq + 1);
    const double value = std::stod(number, &used);
    if (used != number.size() || !std::isfinite(value) || value < 0) throw bad;
    return {channel, value};
  } catch (const std::logic_error&) {
    throw bad;
  }
}

// For example, "2,5,10,20" gives {2, 5, 10, 20}. Because the loop runs while at <= size, the item
// after the last comma is always parsed. So "2," and "2,,5" end in an empty item, which stod
// rejects, and an empty text is refused too.
std::vector<double> ParsePieceMasses(const std::string& text) {
  const UsageError bad("--pieces: \"" + text + "\" is not a list of masses above 0 (2,5,10,20)");
  std::vector<double> masses;
  std::size_t at = 0;
  while (at <= text.size()) {
    const auto comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    try {
      std::size_t used = 0;
      const double v = std::stod(item, &used);
      if (used != item.size() || !std::isfinite(v) || v <= 0) throw bad;
      masses.push_back(v);
    } catch (const std::logic_error&) {
      throw bad;
    }
    at = comma + 1;
  }
  return masses;
}

// For example, "3=12@-30" gives plane 3 with 12 holes and an offset of 330. Without '@' the offset
// keeps PiecePlane's default.
std::pair<int, PiecePlane> ParseHoles(const std::string& text) {
  const UsageError bad("--holes: \"" + text +
                       "\" is not PLANE=HOLES[@OFFSET] (plane 1 to 7, 1 to 360 holes)");
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw bad;
  try {
    std::size_t used = 0;
    const int plane = std::stoi(text.substr(0, eq), &used);
    if (used != eq || plane < 1 || plane > kMaxPlanes) throw bad;
    const std::string rest = text.substr(eq + 1);
    const auto atSign = rest.find('@');
    const std::string count = rest.substr(0, atSign);
    PiecePlane holes;
    holes.holes = std::stoi(count, &used);
    if (used != count.size() || holes.holes < 1 || holes.holes > 360) throw bad;
    if (atSign != std::string::npos) {
      const std::string offset = rest.substr(atSign + 1);
      holes.offsetDegrees = std::stod(offset, &used);
      if (used != offset.size() || !std::isfinite(holes.offsetDegrees)) throw bad;
      // The double fmod maps any angle into [0, 360). For -30, the first fmod gives -30, adding
      // 360 gives 330, and the second fmod leaves 330; for 725 it gives 5.
      holes.offsetDegrees = std::fmod(std::fmod(holes.offsetDegrees, 360.0) + 360.0, 360.0);
    }
    return {plane, holes};
  } catch (const std::logic_error&) {
    throw bad;
  }
}

namespace {

// Zero is accepted. A parse exception is swallowed so that it falls through to the single
// UsageError below, just as a partly used or negative text does.
double ParseServiceSpeed(const std::string& text) {
  try {
    std::size_t used = 0;
    const double rpm = std::stod(text, &used);
    if (used == text.size() && std::isfinite(rpm) && rpm >= 0) return rpm;
  } catch (const std::logic_error&) {
  }
  throw UsageError("--speed: \"" + text + "\" is not a speed in RPM");
}

// Reads at most kSettingsFileLimit bytes. A parse failure is rethrown with the file name in front,
// so the message points at the file.
StoredCoefficients ReadCoefficientsFile(const std::string& file) {
  RequireInputFile(file, "--coefficients");
  DiskFileStore files;
  int error = 0;
  // A pipe or a device is refused at once, a file larger than any
  // coefficients file before it is read.
  const auto bytes = files.ReadAll(file, &error, kSettingsFileLimit);
  if (!bytes) throw CommandError("cannot read " + file + ": " + FileErrorText(error));
  try {
    return ParseCoefficientsText(std::string(bytes->begin(), bytes->end()));
  } catch (const std::runtime_error& e) {
    throw CommandError(file + ": " + e.what());
  }
}

void WritePdf(const std::string& file, const std::string& text, const Project& m,
              const BalanceSolution& s) {
#ifdef ORVELLA_CLI_PDF
  // Fonts need a GUI application; no display is needed. It lives until the
  // program exits.
  if (QGuiApplication::instance() == nullptr) {
    // Qt's offscreen platform is set only when the user has not already chosen one in
    // QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // statics rather than locals of this call.
    static int argc = 1;
    static char name[] = "orvella-cli";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
  std::string error;
  DiskFileStore files;
  if (!WriteReportPdf(files, file, text, &m, &s, &error)) throw CommandError(error);
#else
  (void)file, (void)text, (void)m, (void)s;
  // In a build without Qt, any --pdf ends here; this runs only after the report has been computed.
  throw CommandError("--pdf: this orvella-cli was built without Qt");
#endif
}

// The text is written as raw bytes; a failure is reported with the store's error.
void WriteOutput(const std::string& file, const std::string& text) {
  DiskFileStore files;
  if (!files.WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end())))
    throw CommandError("cannot write " + file + ": " + FileErrorText(files.WriteError()));
}

}  // namespace

// Runs in this order: option checks, loading the project, solving, building the sections, and an
// optional PDF. The report text is returned either way.
std::string BalanceReportOfProject(const std::string& path, const ReportOptions& o) {
  // The ISO verdict is computed on the trim solution, so --iso-grade without --trim is refused
  // before the project is even loaded.
  if (o.iso && !o.trim)
    throw UsageError("--iso-grade: the verdict is on the trim solution; give --trim");
  LoadedProject project(path);
  Project& m = project.m;
  RunState run;
  run.SetTrimMode(o.trim);
  run.SetRunoutComp(o.runout);
  m.AttachRunState(&run);
  // PlaneCount is clamped to 1..kMaxPlanes. With 2 planes, "--max-weight 3=50" leaves maxWeight[2]
  // = 50, which is refused with "not 3"; zero entries left by padding pass.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  for (std::size_t i = static_cast<std::size_t>(planes); i < o.solver.maxWeight.size(); ++i)
    if (o.solver.maxWeight[i] > 0)
      throw UsageError("--max-weight: the project has " + std::to_string(planes) +
                       " balance plane(s), not " + std::to_string(i + 1));
  BalanceSolution solution;
  std::optional<StoredCoefficients> stored;
  SolverOutcome outcome;
  if (!o.coefficientsFile.empty()) {
    stored = ReadCoefficientsFile(o.coefficientsFile);
    // The run the solution corrects (initial, or trim with --trim) is the
    // one whose speed must match, as in the main window's mode.
    const std::string question = StoredSpeedQuestion(m, *stored);
    // A non-empty question means the stored coefficients' speed does not match the run; only --yes
    // lets the solve go on.
    if (!question.empty() && !o.acceptSpeed) throw CommandError(question + " (--yes uses them)");
    // The main window's stored-coefficient mode solves through the same call.
    if (!SolveFromStoredCoefficients(m, *stored, o.solver, solution, outcome))
      throw CommandError(project.Messages());
  } else {
    // On failure the error text is whatever the balance code reported through the operator, joined
    // by Messages().
    if (!CheckSolutionData(m) || !CalcBaseSolution(m, solution, o.solver))
      throw CommandError(project.Messages());
    // Solver options such as min-max, maximum weights and sensor weights reshape the base solution
    // only when at least one was given.
    if (o.solver.Used())
      outcome = ApplySolverOptions(m, solution, SolutionReference(m, solution), o.solver);
  }

  // The --date value, when given, replaces the clock, so repeated runs can produce identical text.
  const Date now = o.date ? *o.date : m.clock().Now().date;
  std::string text = BalanceReportText(m, solution, now);
  if (stored) text += CoefficientSourceSection(*stored, o.coefficientsFile);
  if (o.solver.Used()) text += SolverReportSection(m, o.solver, outcome);
  text += SensorWeightSection(m, o.solver, outcome);
  text += PlaneDependenceSection(m, solution, o.solver, PlaneDependenceOf(m, solution, o.solver));
  if (o.iso) {
    IsoInputs iso = *o.iso;
    // A service speed that is not above 0, including NaN, is replaced by the RPM in result slot
    // planes+1, which is slot 3 for a two-plane project.
    if (!(iso.speedRpm > 0)) iso.speedRpm = m.RunData.Results[planes + 1].RPM;
    const std::string problem = CheckIsoInputs(iso, planes);
    if (!problem.empty()) throw UsageError("--iso-grade: " + problem);
    text += IsoReportSection(iso, EvaluateIso(iso, ResidualMasses(m, solution)));
  }
  if (o.pieces) {
    // Hole settings for a plane beyond the project's count are refused only when that entry
    // actually has holes.
    for (std::size_t i = static_cast<std::size_t>(planes); i < o.pieces->planes.size(); ++i)
      if (o.pieces->planes[i].holes > 0)
        throw UsageError("--holes: the project has " + std::to_string(planes) +
                         " balance plane(s), not " + std::to_string(i + 1));
    text += PiecesReportSection(m, solution, *o.pieces, PiecesOf(m, solution, o.solver, *o.pieces));
  }
  // The PDF gets the section text before BalanceReportFileText formats it. The caller prints the
  // returned text only when no PDF was requested.
  if (!o.pdfFile.empty()) WritePdf(o.pdfFile, text, m, solution);
  return BalanceReportFileText(text);
}

// Always computes the trial solution, since trim mode is off, and takes its coefficients with
// CalcBalanceSolution rather than CalcBaseSolution.
std::string CoefficientsOfProject(const std::string& path, bool runout, std::optional<Date> date) {
  LoadedProject project(path);
  Project& m = project.m;
  RunState run;
  run.SetTrimMode(false);
  run.SetRunoutComp(runout);
  m.AttachRunState(&run);
  BalanceSolution solution;
  if (!CheckSolutionData(m) || !CalcBalanceSolution(m, solution))
    throw CommandError(project.Messages());
  const Date now = date ? *date : m.clock().Now().date;
  return CoefficientsText(CoefficientsOfSolution(m, solution, now));
}

// Needs no run state or solution; only the loaded project and the date are used.
std::string ConfigReportOfProject(const std::string& path, std::optional<Date> date) {
  LoadedProject project(path);
  const Date now = date ? *date : project.m.clock().Now().date;
  return ConfigReportText(project.m, now);
}

// Each command keeps its parsed options in a shared_ptr that its callback captures, so the option
// bindings stay valid after this function returns.
void RegisterBalanceCommands(CLI::App& app) {
  struct ReportArgs {
    // weightUnit starts at "g", so the ISO section uses grams unless --weight-unit is given.
    std::string path, date, coefficients, weightUnit = "g", pdf;
    bool trim = false, runout = false, minmax = false, yes = false;
    std::vector<std::string> maxWeight, radius, bearing, sensorWeight, speed, holes;
    std::string pieces;
    int perHole = 1;
    double grade = 0, rotorMass = 0;
  };
  auto args = std::make_shared<ReportArgs>();
  auto* report = app.add_subcommand(
      "report", "Compute the trial (or trim) solution of a project and print its balance report");
  report->add_option("PATH", args->path, "project path")->required();
  report->add_flag("--trim", args->trim, "the trim solution instead of the trial solution");
  report->add_flag("--runout", args->runout, "with runout compensation");
  report->add_option("--date", args->date,
                     "report date \"dd-mmm-yyyy hh:mm:ss\" in place of the current time");
  report->add_option("--coefficients", args->coefficients,
                     "solve from the influence coefficients in FILE (needs only the initial run)");
  report->add_flag("--yes", args->yes, "use stored coefficients measured at another speed");
  report->add_option("--pdf", args->pdf,
                     "write the report with the polar plot of the corrections to a PDF file "
                     "instead of printing it");
  report->add_flag("--minmax", args->minmax, "minimise the worst sensor instead of least squares");
  report->add_option("--max-weight", args->maxWeight, "largest correction mass of a plane, P=W");
  // The --iso-grade option is kept so that other options can require it and the callback can test
  // whether it was given.
  auto* grade = report->add_option("--iso-grade", args->grade,
                                   "ISO 21940-11 balance quality grade G (mm/s), with --trim");
  report->add_option("--rotor-mass", args->rotorMass, "rotor mass in kg")->needs(grade);
  report->add_option("--radius", args->radius, "correction radius of a plane in mm, P=R")
      ->needs(grade);
  report->add_option("--speed", args->speed,
                     "service speed in RPM (default: the trim run's), with --iso-grade; or "
                     "K:C=W, channel C's sensor weight at speed K (1: the project's runs)");
  auto* pieces = report->add_option(
      "--pieces", args->pieces,
      "the piece masses you have, e.g. 2,5,10,20: list the pieces nearest the corrections");
  report->add_option("--per-hole", args->perHole, "at most K pieces in one hole (default 1)")
      ->check(CLI::Range(1, 6))
      ->needs(pieces);
  report
      ->add_option("--holes", args->holes,
                   "plane P has N holes, the first at OFFSET degrees, P=N[@OFFSET] (default: a "
                   "free angle)")
      ->needs(pieces);
  report->add_option("--sensor-weight", args->sensorWeight,
                     "how much channel C counts in the solution, C=W (0 leaves it out, 2 counts "
                     "it twice)");
  report
      ->add_option("--bearing-distance", args->bearing,
                   "distance from the centre of mass to plane P's bearing in mm, P=D")
      ->needs(grade);
  report
      ->add_option("--weight-unit", args->weightUnit, "unit of the correction masses: g, oz or kg")
      ->check(CLI::IsMember({"g", "oz", "kg"}))
      ->needs(grade);
  // The callback captures the grade and pieces options to read count(), which tells whether each
  // was given; it cannot tell from their values.
  report->callback([args, grade, pieces] {
    ReportOptions o;
    o.trim = args->trim;
    o.runout = args->runout;
    o.date = DateOption(args->date);
    o.coefficientsFile = args->coefficients;
    o.pdfFile = args->pdf;
    if (!o.pdfFile.empty()) {
      // A --pdf path that would overwrite the project is refused before any solving is done.
      RefuseOutputOverProject(o.pdfFile, "--pdf", ProjectPathFromArgument(args->path));
    }
    o.acceptSpeed = args->yes;
    o.solver.minMax = args->minmax;
    for (const auto& text : args->maxWeight) {
      // The vector grows to the highest plane named, and the gaps stay 0; for example, "3=40"
      // alone gives {0, 0, 40}.
      const auto [plane, w] = ParsePlaneValue(text, "--max-weight");
      o.solver.maxWeight.resize(std::max<std::size_t>(o.solver.maxWeight.size(), plane), 0.0);
      o.solver.maxWeight[static_cast<std::size_t>(plane - 1)] = w;
    }
    // Piece options exist only when --pieces was given; planes without a --holes entry keep
    // PiecePlane's default, which the help text calls a free angle.
    if (pieces->count() > 0) {
      PieceOptions p;
      p.masses = ParsePieceMasses(args->pieces);
      p.perHole = args->perHole;
      for (const auto& text : args->holes) {
        const auto [plane, holes] = ParseHoles(text);
        p.planes.resize(std::max<std::size_t>(p.planes.size(), plane));
        p.planes[static_cast<std::size_t>(plane - 1)] = holes;
      }
      o.pieces = p;
    }
    double serviceRpm = 0;
    for (const auto& text : args->sensorWeight) {
      const auto [channel, w] = ParseChannelWeight(text, "--sensor-weight");
      // The first weight fills all kChannels entries with -1, which marks a channel as not given;
      // later resizes change nothing.
      o.solver.sensorWeight.resize(kChannels, -1.0);
      o.solver.sensorWeight[static_cast<std::size_t>(channel - 1)] = w;
    }
    // --speed takes two forms. A plain RPM is the ISO service speed and needs --iso-grade. "K:C=W"
    // sets a sensor weight for speed K; for example, "2:3=0.5" sets speedSensorWeight[2][2] = 0.5.
    for (const auto& text : args->speed) {
      const auto colon = text.find(':');
      if (colon == std::string::npos) {
        if (grade->count() == 0) throw UsageError("--speed RPM needs --iso-grade");
        serviceRpm = ParseServiceSpeed(text);
        continue;
      }
      int speed = 0;
      try {
        std::size_t used = 0;
        speed = std::stoi(text.substr(0, colon), &used);
        // A K field that stoi reads only in part, such as "2x", is treated as 0, so the error
        // below reports it.
        if (used != colon) speed = 0;
      } catch (const std::logic_error&) {
        speed = 0;
      }
      if (speed < 1)
        throw UsageError("--speed: \"" + text + "\" is not K:CHANNEL=WEIGHT (K from 1)");
      const auto [channel, w] = ParseChannelWeight(text.substr(colon + 1), "--speed");
      auto& weights = o.solver.speedSensorWeight[speed];
      weights.resize(kChannels, -1.0);
      weights[static_cast<std::size_t>(channel - 1)] = w;
    }
    if (grade->count() > 0) {
      IsoInputs iso;
      iso.grade = args->grade;
      iso.rotorMassKg = args->rotorMass;
      iso.speedRpm = serviceRpm;
      iso.gramsPerWeightUnit = WeightUnitNamed(args->weightUnit).grams;
      // Builds one value per plane, up to the highest plane named; planes that were not given stay
      // -1.
      auto perPlane = [](const std::vector<std::string>& texts, const char* option, bool zero) {
        std::vector<double> values;
        for (const auto& text : texts) {
          const auto [plane, v] = ParsePlaneValue(text, option, zero);
          values.resize(std::max<std::size_t>(values.size(), plane), -1.0);
          values[static_cast<std::size_t>(plane - 1)] = v;
        }
        return values;
      };
      // A correction radius must be above 0, while a bearing distance may be 0.
      iso.radiusMm = perPlane(args->radius, "--radius", false);
      iso.bearingDistanceMm = perPlane(args->bearing, "--bearing-distance", true);
      o.iso = iso;
    }
    const std::string text = BalanceReportOfProject(args->path, o);
    // With --pdf the report goes only to the file and nothing is printed.
    if (o.pdfFile.empty()) std::cout << text << std::flush;
  });

  struct CoefficientArgs {
    std::string path, out, date;
    bool runout = false;
  };
  auto coeffArgs = std::make_shared<CoefficientArgs>();
  auto* coefficients = app.add_subcommand(
      "coefficients", "Store the influence coefficients of a project's trial solution in a file");
  coefficients->add_option("PATH", coeffArgs->path, "project path")->required();
  coefficients->add_option("--out", coeffArgs->out, "coefficients file to write")->required();
  coefficients->add_flag("--runout", coeffArgs->runout, "with runout compensation");
  // This aliasing shared_ptr shares ownership with coeffArgs while pointing at its date field, so
  // the string lives as long as the callback's arguments.
  AddDateOption(coefficients, std::shared_ptr<std::string>(coeffArgs, &coeffArgs->date));
  coefficients->callback([coeffArgs] {
    // The output path is checked against the project before anything is computed or written.
    RefuseOutputOverProject(coeffArgs->out, "--out", ProjectPathFromArgument(coeffArgs->path));
    WriteOutput(coeffArgs->out, CoefficientsOfProject(coeffArgs->path, coeffArgs->runout,
                                                      DateOption(coeffArgs->date)));
  });

  struct ExportArgs {
    std::string path, csv;
  };
  auto exportArgs = std::make_shared<ExportArgs>();
  auto* exportCommand =
      app.add_subcommand("export", "Write every run's speed and vibration readings as CSV");
  exportCommand->add_option("PATH", exportArgs->path, "project path")->required();
  exportCommand->add_option("--csv", exportArgs->csv, "CSV file to write")->required();
  exportCommand->callback([exportArgs] {
    RefuseOutputOverProject(exportArgs->csv, "--csv", ProjectPathFromArgument(exportArgs->path));
    // The project is loaded read-only and only the CSV file is written.
    LoadedProject loaded(exportArgs->path);
    WriteOutput(exportArgs->csv, RunDataCsv(loaded.m));
  });

  // Each value gets its own shared string, because AddDateOption and the callback need pointers
  // that outlive this function.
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
