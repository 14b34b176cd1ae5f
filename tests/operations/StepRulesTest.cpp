/*
 * Tests the step rules on the fixture project. It checks which step numbers are runs, trial
 * weights or solutions for one, three and seven planes. It also checks the rows and menu items of
 * the operations list and the texts shown for a recorded run. With p planes the steps run from 0
 * to 2p+3: the initial run, a weight and run pair for each plane, the trial solution, the trim run
 * and the trim solution. For example, 7 planes end at 15, 16 and 17.
 */
#include "mainwindow/core/StepRules.h"

#include <gtest/gtest.h>

#include "tests/operations/OperationsFixture.h"

namespace orvella::test {
namespace {

TEST(StepRules, KindsOfStepForOneAndSevenPlanes) {
  OperationsFixture f;
  struct Case {
    int planes, step;
    bool run, weight, solution;
  };
  const Case cases[] = {
      {1, 0, true, false, false},  {1, 1, false, true, false},  {1, 2, true, false, false},
      {1, 3, false, false, true},  {1, 4, true, false, false},  {1, 5, false, false, true},
      {7, 13, false, true, false}, {7, 14, true, false, false}, {7, 15, false, false, true},
      {7, 16, true, false, false}, {7, 17, false, false, true}, {3, 7, false, false, true},
      {3, 9, false, false, true},  {3, 8, true, false, false},
  };
  for (const auto& c : cases) {
    // Only PlaneCount changes between cases; the kind of each step is expected to follow from it
    // alone.
    f.model.RunData.PlaneCount = static_cast<Integer>(c.planes);
    SCOPED_TRACE(testing::Message() << c.planes << " planes, step " << c.step);
    EXPECT_EQ(IsRunStep(f.model, c.step), c.run);
    EXPECT_EQ(IsWeightStep(f.model, c.step), c.weight);
    EXPECT_EQ(IsSolutionStep(f.model, c.step), c.solution);
  }
}

TEST(StepRules, OperationsListAndMenuForOneAndSevenPlanes) {
  OperationsFixture f;
  f.model.RunData.CurrentStep = 2;
  auto rows = OperationRows(f.model);
  // One plane gives 2*1+4 = 6 rows, numbered 0 to 5.
  ASSERT_EQ(rows.size(), 6u);
  const char* captions[] = {"Initial Run",    "Trial Weight  1", "Trial Run 1",
                            "Trial Solution", "Trim Run",        "Trim Solution"};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(rows[r].number, std::to_string(r));
    EXPECT_EQ(rows[r].caption, captions[r]);
    EXPECT_EQ(rows[r].current, r == 2);
  }
  auto items = OperationMenuItems(f.model);
  // Menu items are checked for all kOperationNames entries: only steps 0 to 5 are visible, and
  // only the current step is checked.
  for (int i = 0; i < kOperationNames; ++i) {
    EXPECT_EQ(items[i].visible, i <= 5) << i;
    EXPECT_EQ(items[i].checked, i == 2) << i;
  }
  EXPECT_EQ(items[5].caption, "Trim Solution");

  // MakeProject rebuilds the project, operation names included, so seven-plane captions appear.
  f.MakeProject(7);
  f.model.RunData.CurrentStep = 16;
  rows = OperationRows(f.model);
  // Seven planes give 2*7+4 = 18 rows; row 13 is the seventh trial weight and row 14 its run.
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[13].caption, "Trial Weight  7");
  EXPECT_EQ(rows[14].caption, "Trial Run 7");
  EXPECT_EQ(rows[17].number, "17");
  EXPECT_EQ(rows[17].caption, "Trim Solution");
  items = OperationMenuItems(f.model);
  EXPECT_TRUE(items[17].visible);
  // Item 18 lies past the last step, 17, so it stays hidden.
  EXPECT_FALSE(items[18].visible);
  EXPECT_TRUE(items[16].checked);
}

TEST(StepRules, RunSummaryAndTitleTexts) {
  OperationsFixture f;
  auto& c = f.model.ProjectSetup.Channels;
  c.ChannelType[4] = kVelocity;
  c.ChannelName[4] = "Outboard";
  // Every response channel gets amplitude 0.5 at phase 7, overall 0.75.
  f.Record(1, 1798.04f, 0.5f, 7.0f);
  // Only channel 4's overall changes; the expected text shows it as 123.4, while channel 2 keeps
  // 0.7500.
  f.model.RunData.Results[1].Overall[4] = 123.4f;
  EXPECT_EQ(RunSummaryText(f.model, 1),
            "\nAcceleration 2 ;  OAll: 0.7500 ;  1x Amp @ Phs: 0.5000 @ 007 \u00B0"
            "\nOutboard ;  OAll: 123.4 ;  1x Amp @ Phs: 0.5000 @ 007 \u00B0");
  // Step 2 is Trial Run 1, whose reading was recorded in slot 1; its speed 1798.04 is shown as
  // 1798.0.
  EXPECT_EQ(RunTitleText(f.model, 2).substr(0, 24), "Trial Run 1  1798.0 RPM\n");
  // Step 10 lies past the last step of a one-plane project, so the summary is empty.
  EXPECT_EQ(RunSummaryText(f.model, 10), "");
}

}  // namespace
}  // namespace orvella::test
