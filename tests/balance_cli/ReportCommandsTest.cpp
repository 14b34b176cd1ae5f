/*
 * Checks that the command-line report paths produce exactly the text of the in-process report
 * builders. Each fixture stores a two-plane, three-channel project produced by a linear machine
 * model. The stored project is read back through cli::BalanceReportOfProject or
 * cli::ConfigReportOfProject, with a fixed date. The result is compared with BalanceReportFileText
 * or ConfigReportText, built from the fixture's in-memory model with the same date. Refusals must
 * arrive as cli::CommandError carrying the operator's message text, and ParseReportDate is held to
 * the single "DD-Mon-YYYY HH:MM:SS" form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "balance/BalanceReport.h"
#include "cli/BalanceCommands.h"
#include "cli/CliSupport.h"
#include "mainwindow/core/ConfigReport.h"
#include "model/ProjectFiles.h"
#include "tests/support/BalanceFixture.h"
#include "tests/support/StoredProject.h"

namespace orvella {
namespace {

using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// A two-plane project with three channels, stored in a fresh folder.
class ReportCommands : public test::StoredProjectTest {
 protected:
  // The machine has one v0 value per response channel, one alpha row per channel with one entry
  // per plane, and one trial mass per plane; RecordTrialRuns writes the resulting readings into
  // project_.
  void SetUp() override {
    LinearMachine machine;
    machine.v0 = {Polar(2, 30), Polar(3, 100), Polar(1.5, 300)};
    machine.alpha = {{Polar(0.03, 10), Polar(0.01, 80)},
                     {Polar(0.012, 200), Polar(0.04, 150)},
                     {Polar(0.02, 90), Polar(0.02, 270)}};
    machine.trial = {Polar(30, 0), Polar(40, 45)};
    machine.RecordTrialRuns(project_);
    // Channel 3's runout is made equal to its run-1 reading, so subtracting runout leaves a zero
    // 1x amplitude; the "runout equal to a reading" failure case relies on this.
    project_.m.ProjectSetup.Channels.RunoutAmp[3] = project_.m.RunData.Results[1].Amp1x[3];
    project_.m.ProjectSetup.Channels.RunoutPhase[3] = project_.m.RunData.Results[1].Phase1x[3];
    // Stored before any test runs, because the commands under test read only the file at path_.
    Store(project_.m);
  }
  TestProject project_{2, 3};
};

TEST_F(ReportCommands, PrintsTheReportAsTheFileHoldsIt) {
  const Date date = cli::ParseReportDate("05-Mar-2024 14:03:09");
  // The trial solution is checked first; the trim pass then adds a trim run to the same project.
  for (const bool trim : {false, true}) {
    if (trim) {
      // Writes a trim-run reading for channels 2 to 4, e.g. channel 2 gets Polar(0.4, 80), and
      // stores it again so the command sees the trim data.
      for (int ch = 2; ch <= 4; ++ch) project_.SetReading(3, ch, Polar(0.2 * ch, 40.0 * ch));
      Store(project_.m);
    }
    // The expected text is built from a model that carries the same path as the stored file.
    project_.m.ProjectPath = path_;
    project_.run.SetTrimMode(trim);
    BalanceSolution s;
    ASSERT_TRUE(CalcBalanceSolution(project_.m, s));
    const std::string expected = BalanceReportFileText(BalanceReportText(project_.m, s, date));
    // The command gets the path with an upper-case extension here and with no extension in the
    // next test; both must reach the stored project.
    EXPECT_EQ(cli::BalanceReportOfProject(path_ + ".ORV", trim, false, date), expected)
        << "trim " << trim;
  }
}

TEST_F(ReportCommands, FailsWithTheOperatorMessages) {
  struct Case {
    const char* name;
    bool trim, runout;
    std::string message;
  };
  const Case cases[] = {
      {"trim run missing", true, false,
       "A Trim Balance Solution can not be calculated.\nThe following Balance Operation(s) are "
       "missing data:\n\n  Trim Run"},
      {"runout equal to a reading", false, true,
       "Unable to Calculate a Trial Balance Solution.\nThe 1x Amplitude value for Channel  "
       "3\nmust be > 0."},
  };
  for (const auto& c : cases) {
    try {
      // No date is given because each case must fail before a report is built.
      cli::BalanceReportOfProject(path_, c.trim, c.runout, std::nullopt);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const cli::CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  // A path with no project behind it also ends in CommandError.
  EXPECT_THROW(cli::BalanceReportOfProject(path_ + "-missing", false, false, std::nullopt),
               cli::CommandError);
}

TEST_F(ReportCommands, ConfigurationReport) {
  // A lower-case month and a leap day are both accepted.
  const Date date = cli::ParseReportDate("29-feb-2024 23:59:59");
  project_.m.ProjectPath = path_;
  EXPECT_EQ(cli::ConfigReportOfProject(path_, date), ConfigReportText(project_.m, date));
}

TEST(ParseReportDate, AcceptsOnlyTheReportFormat) {
  EXPECT_EQ(cli::ParseReportDate("01-Jan-2024 00:00:00"), DateFromParts(2024, 1, 1));
  // An upper-case month parses, and FormatDate writes it back in mixed case.
  EXPECT_EQ(FormatDate(cli::ParseReportDate("31-DEC-1999 23:59:59")), "31-Dec-1999 23:59:59");
  // Refused inputs: empty, a one-digit day, no time, 31 April, an unknown month, hour 24 and slash
  // separators.
  for (const char* bad : {"", "1-Jan-2024 00:00:00", "01-Jan-2024", "31-Apr-2024 10:00:00",
                          "01-Foo-2024 10:00:00", "01-Jan-2024 24:00:00", "01/Jan/2024 10:00:00"})
    EXPECT_THROW(cli::ParseReportDate(bad), cli::CommandError) << bad;
}

}  // namespace
}  // namespace orvella
