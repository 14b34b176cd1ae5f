// Library failures on the way through a whole acquisition: start, blocks,
// switch off, a project change, exit. Each failing call is told (a message,
// the status line or the log), nothing escapes the device layer, and the
// teardown (disarm at the end of the acquisition, close at exit) runs once.
#include "tests/hardware/HardwareFixture.h"

namespace orvella {
namespace {

using testing::Bench;

TEST(DeviceFailures, EachFailingCallIsToldAndTheTeardownRunsOnce) {
  const std::string readError = "Unable to Read Hardware Device,  Error = 4242";
  struct Case {
    std::string call;
    bool projectChange;  // a project is opened after the acquisition
    std::vector<std::string> messages, stopped, log;
    std::string status;  // the status line after exit, "" for "Analyzer Off"
  };
  const Case cases[] = {
      {"Transfer.UnreadScans", false, {readError}, {"Transfer.UnreadScans failed"}, {}, ""},
      {"Transfer.Read", false, {readError}, {"Transfer.Read failed"}, {}, ""},
      {"DeviceSet.Disarm", false, {}, {}, {"DeviceSet.Disarm failed (error 4242)"}, ""},
      {"System.saveAcq",
       true,
       {},
       {},
       {"System.saveAcq failed (error 4242)"},
       "Unable to save the hardware configuration: System.saveAcq failed"},
      {"System.SaveConfiguration",
       false,
       {},
       {},
       {"System.SaveConfiguration failed (error 4242)"},
       "Unable to save the hardware configuration: System.SaveConfiguration failed"},
      {"Device.Close", false, {}, {}, {"Device.Close failed (error 4242)"}, ""},
      {"Device.Close", true, {}, {}, {"Device.Close failed (error 4242)"}, ""},
      {"System.Close", false, {}, {}, {"System.Close failed (error 4242)"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + (c.projectChange ? " with a project change" : ""));
    Bench b;
    b.Configure({Bench::DeviceFor(2)});
    b.selector.name = "Rig";
    DlFrontEndLibrary unused("libcorv-never-loaded.so");
    FrontEndSource frontEnd(unused, b.events, &b.hooks);
    HardwarePaths paths(frontEnd, *b.path);
    AcquisitionCycle cycle(b.m, b.run, paths, &b.hooks);
    ASSERT_TRUE(cycle.Start());
    ASSERT_TRUE(cycle.Step());
    ASSERT_EQ(b.m.Run().AvgCount(), 1);
    b.gate->Fail(c.call, 4242, 0, 1);

    EXPECT_NO_THROW(cycle.Step());  // a block, or the read that fails
    b.run.AcquisitionStopped();     // switched off, if the failure did not
    EXPECT_NO_THROW(EXPECT_FALSE(cycle.Step()));
    if (c.projectChange) {
      EXPECT_NO_THROW(b.path->SaveAcqAndClose());
    }
    // Exit, as the desktop program ends.
    if (b.path->OpenSet()) {
      EXPECT_NO_THROW(b.path->SaveDeviceConfig());
    }
    EXPECT_NO_THROW(paths.Release(b.m));

    EXPECT_EQ(b.ui.messages, c.messages);
    EXPECT_EQ(b.events.stopped, c.stopped);
    EXPECT_EQ(b.events.log, c.log);
    EXPECT_EQ(b.ui.statuses.back(), c.status.empty() ? "Analyzer Off" : c.status);
    EXPECT_EQ(b.gate->Count("DeviceSet.Disarm"), 1);
    EXPECT_EQ(b.gate->Count("Device.Close"), 1);
    EXPECT_FALSE(b.path->OpenSet());
    EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 0);
  }
}

}  // namespace
}  // namespace orvella
