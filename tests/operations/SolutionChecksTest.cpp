/*
 * Tests CheckSolutionData on a two-plane, two-sensor project. Each case starts from complete
 * readings on channels 2 and 3 for the initial run and both trial runs, a trim reading on channel
 * 2 only, and two trial weights. It then spoils one part of the data. The check's result must be
 * true exactly when no message is expected. The one message shown must name every operation that
 * lacks data, under the trial or trim header.
 */
#include "mainwindow/core/SolutionChecks.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::Polar;
using testing::TestProject;

TEST(CheckSolutionData, ListsEveryMissingRunAndTrialWeight) {
  const std::string trialHeader =
      "A Trial Balance Solution can not be calculated.\nThe following Balance Operation(s) are "
      "missing data:\n";
  const std::string trimHeader =
      "A Trim Balance Solution can not be calculated.\nThe following Balance Operation(s) are "
      "missing data:\n";
  struct Case {
    const char* name;
    bool trim;
    std::function<void(TestProject&)> spoil;
    std::string message;  // empty: the data is complete
  };
  const Case cases[] = {
      {"complete trial data", false, [](TestProject&) {}, ""},
      {"complete trim data", true, [](TestProject& t) { t.SetReading(3, 3, Polar(1, 5)); }, ""},
      {"initial run channel 2 zero, plane 1 without weight", false,
       [](TestProject& t) {
         // A zero 1x amplitude on a channel the solution uses counts as missing data for the
         // initial run.
         t.m.RunData.Results[0].Amp1x[2] = 0;
         // An empty weight on plane 1 makes Trial Weight 1 incomplete.
         t.m.RunData.TrialWeights[1].Weight = {};
       },
       trialHeader + "\n  Initial Run\n  Trial Weight  1"},
      {"trial run 2 without speed, weights summing to 0", false,
       [](TestProject& t) {
         // A run with no speed is reported as missing data, here Trial Run 2.
         t.m.RunData.Results[2].RPM = 0;
         t.SetTrialWeight(2, 0, 5, 0);
         t.SetTrialWeight(2, 1, -5, 90);
       },
       trialHeader + "\n  Trial Run 2\n  Trial Weight  2"},
      {"trim run never recorded", true, [](TestProject&) {}, trimHeader + "\n  Trim Run"},
      {"unused channel reading 0 is not needed", false,
       [](TestProject& t) { t.m.RunData.Results[1].Amp1x[5] = 0; }, ""},
      {"a channel left out of the solution may read 0", false,
       [](TestProject& t) {
         t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
         t.m.RunData.Results[1].Amp1x[3] = 0;
       },
       ""},
      {"a channel used by the solution still needs its reading", false,
       [](TestProject& t) {
         t.m.ProjectSetup.Channels.ExcludeFromSolution[3] = 1;
         t.m.RunData.Results[1].Amp1x[2] = 0;
       },
       trialHeader + "\n  Trial Run 1"},
  };
  for (const auto& c : cases) {
    // A fresh project per case, so one spoiled case cannot leak into the next.
    TestProject t(2, 2);
    for (int r = 0; r <= 2; ++r)
      for (int ch = 2; ch <= 3; ++ch) t.SetReading(r, ch, Polar(1 + r, 30 * ch));
    t.SetReading(3, 2, Polar(0.5, 10));  // the trim run, complete only on channel 2
    t.SetTrialWeight(1, 0, 10, 0);
    t.SetTrialWeight(2, 0, 10, 90);
    // Trim mode chooses which header is used and whether the trim run is checked.
    t.run.SetTrimMode(c.trim);
    c.spoil(t);
    // The check passes exactly when the expected message is empty.
    EXPECT_EQ(CheckSolutionData(t.m), c.message.empty()) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(t.ui.messages.empty()) << c.name;
    } else {
      EXPECT_EQ(t.ui.messages, std::vector<std::string>{c.message}) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvella
