#include "AcquisitionControl.h"

#include <gtest/gtest.h>

#include "OperationsFixture.h"

namespace orvella::test {
namespace {

// While paused the averaging counters may run on without a block going
// into the run, so a full count is no reason to save then.
TEST(AcquisitionControl, SaveNeedsARunningAcquisitionAndAFullAverage) {
  OperationsFixture f;
  f.model.ProjectSetup.Analyzer.Averages = 5;
  struct Case {
    bool on, go;
    int count;
    bool pause, save, rpm;
  };
  const Case cases[] = {
      {false, false, 0, false, false, false}, {false, false, 5, false, false, false},
      {true, true, 0, true, false, true},     {true, true, 4, true, false, true},
      {true, true, 5, true, true, true},      {true, true, 7, true, true, true},
      {true, false, 5, true, false, true},    {true, false, 4, true, false, true}};
  for (const auto& c : cases) {
    f.run = RunStateOf(c.on, c.go, c.count);
    const auto s = UpdateControlStates(f.model);
    SCOPED_TRACE(testing::Message() << c.on << c.go << " " << c.count);
    EXPECT_EQ(s.pauseEnabled, c.pause);
    EXPECT_EQ(s.saveEnabled, c.save);
    EXPECT_EQ(s.rpmVisible, c.rpm);
  }
}

TEST(AcquisitionControl, SwitchingOffUnpausesAndCommandsFollowTheSwitch) {
  OperationsFixture f;
  ToggleAcquisitionFlags(f.run);
  EXPECT_TRUE(f.model.Run().AcquisitionOn());
  EXPECT_TRUE(f.model.Run().AcqContinue());
  EXPECT_FALSE(ProjectCommandsEnabled(f.model));
  EXPECT_EQ(PauseContinueFlags(f.run), kRed);
  EXPECT_FALSE(f.model.Run().AcqContinue());
  ToggleAcquisitionFlags(f.run);
  EXPECT_FALSE(f.model.Run().AcquisitionOn());
  EXPECT_FALSE(f.model.Run().AcqContinue());
  EXPECT_TRUE(ProjectCommandsEnabled(f.model));
  ToggleAcquisitionFlags(f.run);
  EXPECT_TRUE(f.model.Run().AcqContinue()) << "the next start runs, not paused";
  EXPECT_EQ(PauseContinueFlags(f.run), kRed);
  EXPECT_EQ(PauseContinueFlags(f.run), kGreen);
}

// The model shows the control's run state while the control lives and an
// idle state after it, never a state that is gone.
TEST(AcquisitionControl, TheModelShowsTheStateOfTheLivingControl) {
  OperationsFixture f;
  {
    AcquisitionControl control(f.model);
    ToggleAcquisitionFlags(control.State());
    EXPECT_TRUE(f.model.Run().AcquisitionOn());
    EXPECT_EQ(&f.model.Run(), &control.Run());
  }
  EXPECT_FALSE(f.model.Run().AcquisitionOn());
  EXPECT_FALSE(f.model.Run().AcqContinue());
}

TEST(AcquisitionControl, DisplayTick) {
  OperationsFixture f;
  struct Case {
    bool on, go, fresh, redraw;
  };
  const Case cases[] = {{false, false, false, false},
                        {true, true, false, true},
                        {true, false, false, false},
                        {true, false, true, true},
                        {false, false, true, true}};
  for (const auto& c : cases) {
    f.run = RunStateOf(c.on, c.go, 0, 50, c.fresh);
    EXPECT_EQ(DisplayTickRedraws(f.model), c.redraw);
  }
  f.run.BlockProcessed();
  FinishDisplayTick(f.run);
  EXPECT_FALSE(f.model.Run().NewDataReady());
  EXPECT_TRUE(f.model.Run().FirstBlock());

  f.run.SpeedAveraged(1799.6f);
  EXPECT_EQ(RpmLabelText(f.model), "1800. RPM");
  EXPECT_EQ(MainCaption(), "Orvella v4.0.0   ");
}

}  // namespace
}  // namespace orvella::test
