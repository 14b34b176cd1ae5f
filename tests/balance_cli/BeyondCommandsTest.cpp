// The correction options of `report` (worst sensor, weight limits, stored
// coefficients, ISO verdict), `coefficients` and `export --csv`, run on a
// project stored on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "balance/BalanceReport.h"
#include "balance/RunDataCsv.h"
#include "balance/StoredCoefficients.h"
#include "cli/BalanceCommands.h"
#include "cli/CliSupport.h"
#include "model/ProjectFiles.h"
#include "tests/support/BalanceFixture.h"
#include "tests/support/StoredProject.h"
#include "tests/support/TestSupport.h"

#ifdef ORVELLA_CLI_PDF
#include "auxiliary/ui/ReportPdf.h"
#endif

namespace orvella {
namespace {

using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value after `label` and a tab on the report line that starts with it.
double ValueAfter(const std::string& report, const std::string& label) {
  const auto at = report.find(label + "\t");
  if (at == std::string::npos) return -1;
  return std::stod(report.substr(at + label.size() + 1));
}

// A two-plane project with four sensors; trial weights removed after their
// runs, so the initial run alone is what stored coefficients correct. The
// trim run has some vibration left.
class BeyondCommands : public test::StoredProjectTest {
 protected:
  void SetUp() override {
    machine_.v0 = {Polar(2, 30), Polar(3, 100), Polar(1.5, 300), Polar(2.5, 200)};
    machine_.alpha = {{Polar(0.03, 10), Polar(0.01, 80)},
                      {Polar(0.012, 200), Polar(0.04, 150)},
                      {Polar(0.02, 90), Polar(0.02, 270)},
                      {Polar(0.025, 300), Polar(0.015, 20)}};
    machine_.trial = {Polar(30, 0), Polar(40, 45)};
    project_.Keep(1, false);
    project_.Keep(2, false);
    machine_.RecordTrialRuns(project_);
    for (int ch = 2; ch <= 5; ++ch) project_.SetReading(3, ch, Polar(0.05 * ch, 40.0 * ch));
    Store(project_.m);
  }
  std::string Report(cli::ReportOptions o) {
    o.date = cli::ParseReportDate("05-Mar-2024 14:03:09");
    return cli::BalanceReportOfProject(path_, o);
  }

  std::string Error(const cli::ReportOptions& o) {
    try {
      Report(o);
    } catch (const cli::CommandError& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::string StoreCoefficients() {
    const std::string file = (folder_.path() / "fan.coef").string();
    std::ofstream(file, std::ios::binary)
        << cli::CoefficientsOfProject(path_, false, cli::ParseReportDate("01-Feb-2024 08:00:00"));
    return file;
  }

  LinearMachine machine_;
  TestProject project_{2, 4};
};

TEST_F(BeyondCommands, WorstSensorAndWeightLimitsAddTheirSectionOnly) {
  const std::string plain = Report({});
  cli::ReportOptions minmax;
  minmax.solver.minMax = true;
  const std::string text = Report(minmax);
  // Everything before the new section has the plain report's layout; the
  // largest residual is no more than least squares gives, and less here.
  ASSERT_NE(text.find("CORRECTION Method:  Minimise the worst sensor"), std::string::npos);
  EXPECT_EQ(plain.find("CORRECTION Method"), std::string::npos);
  const double worst = ValueAfter(text, "Largest residual:");
  const double ls = ValueAfter(text, "Least squares:   ");
  EXPECT_GT(worst, 0);
  EXPECT_LT(worst, ls);
  EXPECT_EQ(text.substr(0, text.find("TRIAL Balance Solution")),
            plain.substr(0, plain.find("TRIAL Balance Solution")));

  struct Row {
    bool minMax;
    std::vector<double> limits;
    const char* expected;
  } rows[] = {
      {false, {10, 0}, "Balance Plane  1\tmax. weight 10.00\tLIMIT REACHED"},
      {true, {10, 0}, "Balance Plane  1\tmax. weight 10.00\tLIMIT REACHED"},
      {true, {0, 1000}, "Balance Plane  2\tmax. weight 1000.\r\n"},
  };
  for (const Row& r : rows) {
    cli::ReportOptions o;
    o.solver.minMax = r.minMax;
    o.solver.maxWeight = r.limits;
    const std::string limited = Report(o);
    EXPECT_NE(limited.find(r.expected), std::string::npos) << limited;
    // The correction shown respects the limit.
    const auto add = limited.find("ADD:\t", limited.find("Balance Plane  1(REMOVE"));
    if (r.limits[0] > 0) {
      EXPECT_LE(std::stod(limited.substr(add + 5)), r.limits[0] + 0.005);
    }
  }
  cli::ReportOptions beyond;
  beyond.solver.maxWeight = {0, 0, 5};
  EXPECT_EQ(Error(beyond), "--max-weight: the project has 2 balance plane(s), not 3");
}

// Under a weight limit the worst-sensor answer is compared with least
// squares under the same limit (what the least-squares method gives with
// it), never with unlimited least squares, which no limited answer can
// match; each comparison line says which least squares it is.
TEST_F(BeyondCommands, WorstSensorUnderALimitComparesWithLeastSquaresUnderTheSameLimit) {
  cli::ReportOptions leastSquares;
  leastSquares.solver.maxWeight = {10, 0};
  cli::ReportOptions worst = leastSquares;
  worst.solver.minMax = true;
  cli::ReportOptions unlimited;
  unlimited.solver.minMax = true;
  const std::string limitedLs = Report(leastSquares), limitedWorst = Report(worst),
                    free = Report(unlimited);
  ASSERT_NE(limitedWorst.find("LIMIT REACHED"), std::string::npos) << limitedWorst;
  const double withinLimits = ValueAfter(limitedLs, "Largest residual:");
  EXPECT_EQ(ValueAfter(limitedWorst, "Least squares within the same limits:"), withinLimits)
      << limitedWorst;
  EXPECT_LE(ValueAfter(limitedWorst, "Largest residual:"), withinLimits);
  EXPECT_EQ(limitedWorst.find("Least squares:   "), std::string::npos) << limitedWorst;
  EXPECT_EQ(ValueAfter(limitedLs, "Least squares without limits:"),
            ValueAfter(free, "Least squares:   "))
      << limitedLs;
}

TEST_F(BeyondCommands, WorstSensorSetsTheGoodmanOptionAsideAndSaysSo) {
  cli::ReportOptions minmax;
  minmax.solver.minMax = true;
  const std::string plain = Report(minmax);
  project_.m.RunData.GoodmanOption = 1;
  Store(project_.m);
  const std::string text = Report(minmax);
  // The same answer and figures as without Goodman, with one line more.
  const std::string line = "Goodman weighting not used: the worst sensor is minimised instead\r\n";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(std::string(text).erase(at, line.size()), plain);
}

TEST_F(BeyondCommands, StoredCoefficientsSolveFromTheInitialRunAlone) {
  const std::string file = StoreCoefficients();
  const StoredCoefficients k = ParseCoefficientsText(Slurp(file));
  EXPECT_EQ(k.date, "01-Feb-2024 08:00:00");
  EXPECT_EQ(k.planes, 2);
  ASSERT_EQ(k.channels.size(), 4u);
  EXPECT_EQ(k.channels[1].channel, 3);
  EXPECT_EQ(k.channels[1].units, "g's");
  for (std::size_t j = 0; j < 4; ++j)
    for (std::size_t p = 0; p < 2; ++p)
      EXPECT_LT(std::abs(k.coefficients[j][p] - machine_.alpha[j][p]), 1e-5);

  // The trial runs are gone; the solution from the coefficients is the
  // trial solution the runs gave.
  const std::string trial = Report({});
  for (int slot = 1; slot <= 2; ++slot)
    for (int ch = 2; ch <= 5; ++ch) project_.m.RunData.Results[slot].Amp1x[ch] = 0;
  Store(project_.m);
  cli::ReportOptions o;
  o.coefficientsFile = file;
  const std::string stored = Report(o);
  // The corrections alone: the stored solution has no trial weights to
  // keep or remove.
  const auto solution = [](const std::string& r) {
    std::string adds;
    for (auto at = r.find("ADD:"); at != std::string::npos; at = r.find("ADD:", at + 1))
      adds += r.substr(at, r.find("\r\n", at) - at) + "\n";
    return adds;
  };
  ASSERT_NE(solution(trial), "");
  EXPECT_EQ(solution(stored), solution(trial));
  EXPECT_NE(
      stored.find("COEFFICIENTS From:  " + file + "\r\nStored:\t01-Feb-2024 08:00:00\t1800. RPM"),
      std::string::npos);
  // The trim solution follows from them too.
  o.trim = true;
  EXPECT_NE(Report(o).find("TRIM Balance Solution"), std::string::npos);
}

// A solution from stored coefficients made no trial runs and fitted no
// trial weights: its report shows the runs it had (initial, and trim in a
// trim solution) and nothing about trial weights.
TEST_F(BeyondCommands, AReportFromStoredCoefficientsShowsOnlyTheRunsItHad) {
  const std::string file = StoreCoefficients();
  for (int slot = 1; slot <= 2; ++slot) project_.m.RunData.Results[slot] = {};
  Store(project_.m);
  for (const bool trim : {false, true}) {
    cli::ReportOptions o;
    o.coefficientsFile = file;
    o.trim = trim;
    const std::string text = Report(o);
    const auto& r = project_.m.RunData.Results;
    const std::string amp = " 1xA:\t" + FormatMagnitude(r[0].Amp1x[2]) +
                            (trim ? "\t" + FormatMagnitude(r[3].Amp1x[2]) : "") + "\t(g's)\r\n";
    for (const std::string& present :
         {std::string(trim ? "\tInit \tTrim \r\n" : "\tInit \r\n"), amp,
          std::string("Balance Plane  1\r\nADD:\t"), std::string("INFLUENCE Coefficients:")})
      EXPECT_NE(text.find(present), std::string::npos) << trim << present << "\n" << text;
    for (const char* absent : {"TRun", "TRIAL BALANCE Weights", "Trial Weights)", "-100.0"})
      EXPECT_EQ(text.find(absent), std::string::npos) << trim << absent << "\n" << text;
  }
}

TEST_F(BeyondCommands, CoefficientsThatDoNotFitAreRefused) {
  const std::string file = StoreCoefficients();
  const std::string good = Slurp(file);
  struct Row {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  } rows[] = {
      {"units", "\"units\": \"g's\"", "\"units\": \"mils\"",
       "The stored coefficients do not fit this project: Channel 2 is in \"mils\" in the "
       "coefficients, \"g's\" here."},
      {"name", "\"name\": \"Brg 3\"", "\"name\": \"Brg X\"",
       "The stored coefficients do not fit this project: Channel 3 is named \"Brg X\" in the "
       "coefficients, \"Brg 3\" here."},
      {"channel", "\"channel\": 5", "\"channel\": 6",
       "The stored coefficients do not fit this project: response channel 4 is Channel 6 in the "
       "coefficients, Channel 5 here."},
      {"speed", "\"rpm\": 1800.0", "\"rpm\": 1700.0",
       "The initial run was made at 1800. RPM, the stored coefficients at 1700. RPM.\nUse the "
       "stored coefficients anyway? (--yes uses them)"},
      {"format", "orvella-coefficients", "something-else", "FILE: not a coefficients file"},
  };
  for (const Row& r : rows) {
    std::string text = good;
    const auto at = text.find(r.from);
    ASSERT_NE(at, std::string::npos) << r.what << "\n" << text;
    text.replace(at, std::string(r.from).size(), r.to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    cli::ReportOptions o;
    o.coefficientsFile = file;
    std::string message = r.message;
    if (message.rfind("FILE", 0) == 0) message.replace(0, 4, file);
    EXPECT_EQ(Error(o), message) << r.what;
    if (std::string(r.what) == "speed") {
      o.acceptSpeed = true;
      EXPECT_NO_THROW(Report(o));
    }
  }
}

TEST_F(BeyondCommands, ATrimSolutionComparesTheTrimRunsSpeedWithTheCoefficients) {
  // The trim solution corrects the trim run, so its speed is the one that
  // must match the coefficients', as in the main window's mode.
  cli::ReportOptions o;
  o.coefficientsFile = StoreCoefficients();
  o.trim = true;
  project_.m.RunData.Results[project_.m.RunData.PlaneCount + 1].RPM = 1500;
  Store(project_.m);
  EXPECT_EQ(Error(o),
            "The trim run was made at 1500. RPM, the stored coefficients at 1800. RPM.\nUse the "
            "stored coefficients anyway? (--yes uses them)");
  o.acceptSpeed = true;
  EXPECT_NE(Report(o).find("TRIM Balance Solution"), std::string::npos);
}

TEST_F(BeyondCommands, IsoVerdictOfTheTrimSolution) {
  cli::ReportOptions o;
  o.trim = true;
  IsoInputs iso;
  iso.grade = 6.3, iso.rotorMassKg = 300, iso.radiusMm = {200, 150};  // speed from the trim run
  o.iso = iso;
  const std::string text = Report(o);
  ASSERT_NE(text.find("ISO 21940-11:   G 6.300\t300.0 kg\t1800. RPM\r\n"
                      "Permissible residual unbalance:\t10026. g-mm"),
            std::string::npos)
      << text;
  // Residual = trim correction x radius, against half of U_per each.
  const auto plane1 = text.find("Balance Plane  1\t", text.find("ISO 21940-11"));
  const auto trimAdd = text.find("ADD:\t", text.find("TRIM Balance Solution"));
  const double mass = std::stod(text.substr(trimAdd + 5));
  EXPECT_NEAR(std::stod(text.substr(plane1 + 17)), mass * 200, mass * 200 * 0.01);
  EXPECT_NE(text.find("\t5013.\tPASS", plane1), std::string::npos);

  o.trim = false;
  try {
    Report(o);
    ADD_FAILURE() << "no error";
  } catch (const cli::UsageError& e) {
    EXPECT_STREQ(e.what(), "--iso-grade: the verdict is on the trim solution; give --trim");
  }
  o.trim = true;
  o.iso->radiusMm = {200};
  EXPECT_EQ(Error(o), "--iso-grade: no correction radius for plane 2");
}

TEST_F(BeyondCommands, CsvHasARowPerRunAndChannel) {
  project_.m.ProjectSetup.Channels.ChannelName[3] = "Brg \"3\", out";
  Store(project_.m);
  RecordingOperator ui;
  ReadOnlyFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, folder_.path().string());
  m.ProjectPath = path_;
  ASSERT_TRUE(LoadProject(m));
  const std::string csv = RunDataCsv(m);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(csv.substr(at, end - at));
  ASSERT_EQ(lines.size(), 1u + 4 * 4);  // initial, two trial runs, trim; four channels
  EXPECT_EQ(lines[0], "run,slot,speed_rpm,channel,name,units,overall,amplitude_1x,phase_1x_deg");
  const std::string quoted = "Initial Run,0,1800,3,\"Brg \"\"3\"\", out\",g's,";
  EXPECT_EQ(lines[2].substr(0, quoted.size()), quoted);
  EXPECT_EQ(lines[16].substr(0, 14), "Trim Run,3,180");
  const auto& r = m.RunData.Results[1];
  char expected[128];
  std::snprintf(expected, sizeof expected, "Trial Run 1,1,1800,2,Brg 2,g's,%.9g,%.9g,%.9g",
                static_cast<double>(r.Overall[2]), static_cast<double>(r.Amp1x[2]),
                static_cast<double>(r.Phase1x[2]));
  EXPECT_EQ(lines[5], expected);
}

TEST(ParsePlaneValue, AcceptsPlaneEqualsPositiveValue) {
  EXPECT_EQ(cli::ParsePlaneValue("2=12.5", "--radius"), std::make_pair(2, 12.5));
  EXPECT_EQ(cli::ParsePlaneValue("7=0", "--bearing-distance", true), std::make_pair(7, 0.0));
  for (const char* bad :
       {"", "2", "=3", "0=3", "8=3", "2=0", "2=-1", "2=x", "2=3x", "a=3", "2=nan"})
    EXPECT_THROW(cli::ParsePlaneValue(bad, "--radius"), cli::UsageError) << bad;
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

#ifdef ORVELLA_CLI_PDF
// The words of a text in order: what a PDF reader gets back from it whatever
// the spacing, columns and page breaks.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string PdfText(const std::string& pdf, const std::filesystem::path& txt) {
  const std::string command = "pdftotext -layout '" + pdf + "' '" + txt.string() + "'";
  return std::system(command.c_str()) == 0 ? Slurp(txt) : "(pdftotext failed)";
}

// The PDF holds every word of the text report, the columns after a tab
// included, followed by a last page with the plot's labels; read back with
// pdftotext. The seven-plane trim report is wider than a portrait page.
TEST_F(BeyondCommands, ReportAsPdfHoldsTheWholeReportAndThePolarPlot) {
  struct Case {
    int planes;
    std::vector<double> maxWeight;
    std::vector<double> radiusMm;
  };
  for (const Case& c :
       {Case{2, {0, 60}, {200, 150}}, Case{7, {}, {200, 200, 200, 200, 200, 200, 200}}}) {
    if (c.planes == 7) {
      // Seven sensors, each answering most to its own plane.
      TestProject wide{7, 7};
      LinearMachine machine;
      for (int j = 0; j < 7; ++j) {
        machine.v0.push_back(Polar(1 + 0.2 * j, 40.0 * j));
        machine.alpha.emplace_back();
        for (int p = 0; p < 7; ++p)
          machine.alpha.back().push_back(Polar(p == j ? 0.03 : 0.004, 50.0 * (p + j)));
        machine.trial.push_back(Polar(30, 45.0 * j));
        wide.Keep(j + 1, false);
      }
      machine.RecordTrialRuns(wide);
      for (int ch = 2; ch <= 8; ++ch) wide.SetReading(8, ch, Polar(0.01 * ch, 30.0 * ch));
      Store(wide.m);
    }
    cli::ReportOptions o;
    o.trim = true;
    o.solver.minMax = true;
    o.solver.maxWeight = c.maxWeight;
    IsoInputs iso;
    iso.grade = 6.3, iso.rotorMassKg = 300, iso.radiusMm = c.radiusMm;
    o.iso = iso;
    o.pdfFile = (folder_.path() / "report.pdf").string();
    const std::string text = Report(o);
    const std::string pdf = Slurp(o.pdfFile);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    const std::string back = PdfText(o.pdfFile, folder_.path() / "report.txt");
    const std::vector<std::string> expected = Words(text), got = Words(back);
    ASSERT_GE(got.size(), expected.size()) << back;
    const auto plotPage = got.begin() + static_cast<long>(expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), plotPage), expected) << back;
    for (const char* label : {"Trim", "(1):", "(2):"})
      EXPECT_NE(std::find(plotPage, got.end(), label), got.end()) << label << "\n" << back;
    EXPECT_FALSE(std::filesystem::exists(o.pdfFile + ".~pdf"));
  }
}

// A full disk: the older PDF stays whole, and the failure says why.
TEST_F(BeyondCommands, AFullDiskKeepsTheOlderPdf) {
  cli::ReportOptions o;
  o.solver.minMax = true;
  o.pdfFile = (folder_.path() / "report.pdf").string();
  const std::string text = Report(o);
  const std::string pdf = Slurp(o.pdfFile);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  const std::string older = pdf;
  test::FullDiskFileStore full;
  std::string error;
  EXPECT_FALSE(WriteReportPdf(full, o.pdfFile, text, nullptr, &error));
  EXPECT_EQ(error, "cannot write " + o.pdfFile + ": No space left on device");
  EXPECT_EQ(Slurp(o.pdfFile), older);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("report.pdf.~")) << entry.path();
  // A folder that cannot be written to: an error, no file.
  cli::ReportOptions missing;
  missing.pdfFile = (folder_.path() / "missing" / "report.pdf").string();
  EXPECT_EQ(Error(missing), "cannot write " + missing.pdfFile + ": No such file or directory");
}
#endif

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

// A file of 8 planes is read as 7; orvella-cli says so on stderr.
TEST_F(BeyondCommands, AFileOfEightPlanesIsToldWhenLoaded) {
  project_.m.RunData.PlaneCount = 8;
  Store(project_.m);
  ::testing::internal::CaptureStderr();
  EXPECT_NE(Error({}), "(no error)");  // the runs of planes 3 to 7 are missing
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "orvella-cli: warning: The project file holds 8 balance planes; at most 7 can be "
            "balanced, so it is read as 7 planes.\n");
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

// The corrections of the report's solution, per plane.
std::vector<double> Adds(const std::string& report) {
  std::vector<double> out;
  for (auto at = report.find("ADD:\t"); at != std::string::npos; at = report.find("ADD:\t", at + 1))
    out.push_back(std::stod(report.substr(at + 5)));
  return out;
}

TEST_F(BeyondCommands, SensorWeightsLeaveOutOrCountASensorAndSaySo) {
  const std::string plain = Report({});
  EXPECT_EQ(plain.find("SENSOR Weights"), std::string::npos);
  // Weight 0 gives the solution with the channel excluded.
  cli::ReportOptions zero;
  zero.solver.sensorWeight = {-1, -1, 0};
  const std::string weighted = Report(zero);
  EXPECT_NE(weighted.find("SENSOR Weights:\r\nBrg 3\tleft out\r\n"), std::string::npos) << weighted;
  project_.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
  Store(project_.m);
  const std::string excluded = Report({});
  ASSERT_EQ(Adds(weighted).size(), 2u);
  for (std::size_t q = 0; q < 2; ++q)
    EXPECT_NEAR(Adds(weighted)[q], Adds(excluded)[q], 0.002 * Adds(excluded)[q]);
  project_.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 0;
  Store(project_.m);

  // Speed 1's own weights replace the general ones; weight 2 moves the
  // answer and is listed.
  struct Row {
    std::vector<double> general;
    std::map<int, std::vector<double>> bySpeed;
    const char* listed;  // nullptr: no section
  } rows[] = {
      {{-1, -1, 0}, {{1, {-1, -1, 1}}}, nullptr},
      {{}, {{1, {-1, 2}}}, "Brg 2\t2.000\r\n"},
      {{-1, -1, 1}, {{2, {-1, -1, 0}}}, nullptr},  // another speed's weights
  };
  for (const Row& r : rows) {
    cli::ReportOptions o;
    o.solver.sensorWeight = r.general;
    o.solver.speedSensorWeight = r.bySpeed;
    const std::string text = Report(o);
    if (r.listed == nullptr) {
      EXPECT_EQ(text, plain);
    } else {
      EXPECT_NE(text.find(r.listed), std::string::npos) << text;
      EXPECT_NE(Adds(text), Adds(plain));
    }
  }
}

TEST_F(BeyondCommands, PiecesListWhatToFitAndTheirPredictedResiduals) {
  cli::ReportOptions o;
  o.pieces = PieceOptions{{2, 5, 10}, 2, {PiecePlane{12, 15}}};
  const std::string text = Report(o);
  const std::string plain = Report({});
  EXPECT_EQ(text.substr(0, plain.size()), plain);
  ASSERT_NE(text.find("PIECES To Fit:   (2.000, 5.000, 10.00; at most 2 in a hole)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Balance Plane  1\thole "), std::string::npos);
  EXPECT_NE(text.find("Balance Plane  2\tat "), std::string::npos);  // a free angle
  const auto sums = text.find("Sum of squares:\t", text.find("PIECES"));
  ASSERT_NE(sums, std::string::npos);
  const double pieces = std::stod(text.substr(sums + 16));
  const double ideal = std::stod(text.substr(text.find('\t', sums + 16) + 1));
  EXPECT_GE(pieces, ideal * 0.999);

  cli::ReportOptions beyond;
  beyond.pieces = PieceOptions{{2}, 1, {{}, {}, PiecePlane{4, 0}}};
  EXPECT_EQ(Error(beyond), "--holes: the project has 2 balance plane(s), not 3");
}

TEST(ReportOptionParsers, RefuseWhatTheyCannotRead) {
  struct Row {
    std::function<void()> parse;
    const char* error;  // nullptr: accepted
  } rows[] = {
      {[] { cli::ParseChannelWeight("8=0", "--sensor-weight"); }, nullptr},
      {[] { cli::ParseChannelWeight("9=1", "--sensor-weight"); },
       "--sensor-weight: \"9=1\" is not CHANNEL=WEIGHT (channel 1 to 8, weight 0 or more)"},
      {[] { cli::ParseChannelWeight("2=-1", "--speed"); },
       "--speed: \"2=-1\" is not CHANNEL=WEIGHT (channel 1 to 8, weight 0 or more)"},
      {[] { cli::ParsePieceMasses("2,5,10,20"); }, nullptr},
      {[] { cli::ParsePieceMasses("2,,5"); },
       "--pieces: \"2,,5\" is not a list of masses above 0 (2,5,10,20)"},
      {[] { cli::ParseHoles("2=36@7.5"); }, nullptr},
      {[] { cli::ParseHoles("2=0"); },
       "--holes: \"2=0\" is not PLANE=HOLES[@OFFSET] (plane 1 to 7, 1 to 360 holes)"},
      {[] { cli::ParseHoles("1=6@x"); },
       "--holes: \"1=6@x\" is not PLANE=HOLES[@OFFSET] (plane 1 to 7, 1 to 360 holes)"},
  };
  for (const Row& r : rows) {
    std::string error;
    try {
      r.parse();
    } catch (const cli::UsageError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, r.error ? r.error : "");
  }
  EXPECT_EQ(cli::ParseHoles("2=36@-90").second.offsetDegrees, 270);
}

}  // namespace
}  // namespace orvella
