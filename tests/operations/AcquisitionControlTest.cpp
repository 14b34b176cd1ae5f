#include "mainwindow/core/AcquisitionControl.h"

#include <gtest/gtest.h>

#include "mainwindow/core/AcquisitionRunner.h"
#include "tests/operations/OperationsFixture.h"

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

// The desktop program's cycle over the analyser path: a device that fails
// while blocks are read is told once, switches the acquisition off (so the
// cycle ends instead of polling the failed device again) and is disarmed
// once; the log (stderr) gets one line.
TEST(AcquisitionControl, ADeviceFailingWhileAcquiringSwitchesOff) {
  OperationsFixture f;
  auto& m = f.model;
  m.ProjectSetup.Analyzer.Hardware = 2;
  CheckOneTach(m);
  ASSERT_EQ(InvalidAcquisitionSetup(m), "");
  auto gate = std::make_shared<acqlink::ScriptedGate>();
  NamedDeviceSelector selector(acqlink::kDemoDeviceName);
  HardwareParts parts;
  parts.frontEnd = std::make_unique<DlFrontEndLibrary>("libcorv-never-loaded.so");
  parts.environment = std::make_shared<acqlink::Environment>();
  parts.environment->devicesPath = f.Path("devices.xml");  // none: the demo analyser
  parts.environment->time = std::make_shared<acqlink::SteppingTime>(1.0);
  parts.environment->gate = gate;
  parts.selector = &selector;
  parts.commands = std::make_unique<SpawnRunner>();
  auto runner = MakeHardwareAcquisition(m, std::move(parts));

  runner->SetRunState(f.run);
  f.run.Switch(true);
  ASSERT_TRUE(runner->Start(m)) << (f.ui.messages.empty() ? "" : f.ui.messages.back());
  ASSERT_TRUE(runner->Step(m));
  EXPECT_EQ(m.Run().AvgCount(), 1);
  gate->Fail("Transfer.UnreadScans", 3008);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(runner->Step(m));  // the failing read
  EXPECT_FALSE(m.Run().AcquisitionOn());
  EXPECT_FALSE(runner->Step(m));  // the cycle ends and stops the device
  EXPECT_FALSE(runner->Step(m));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.ui.messages,
            std::vector<std::string>{"Unable to Read Hardware Device,  Error = 3008"});
  EXPECT_EQ(log, "orvella: device: Transfer.UnreadScans failed (error 3008)\n");
  EXPECT_EQ(gate->Count("DeviceSet.Disarm"), 1);
  runner->Release(m);
}

}  // namespace
}  // namespace orvella::test
