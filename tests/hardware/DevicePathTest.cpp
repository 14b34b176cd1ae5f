/*
 * Tests the device path that joins the acquisition to the simulated hardware library through a
 * Bench fixture. The tests cover setting up a chosen device, the buffer and transfer mode chosen
 * from the block rate, ICP charge blocks, and module channel settings. They also cover the device
 * selection window's results, reconnecting to the remembered device, saving the configuration,
 * library errors and block reads. Most tests follow one order: build a Bench, optionally for a
 * hardware number; give it a device list with Configure; name the device the selector will accept;
 * arm any gate failure; then call SetupDevice, ConnectDevice or SelectAndOpenDevice. The checks
 * cover the statuses, messages, questions, log lines and call counts the fixture records.
 */
#include "acquisition/core/DevicePath.h"

#include <cerrno>
#include <fstream>

#include "tests/hardware/HardwareFixture.h"

namespace orvella {
namespace {

using testing::Bench;

// Two devices are listed and the selector accepts "Bench 90N", so the window is shown exactly once
// during the first setup.
TEST(SetupDevice, FirstStartShowsTheSearchThenAcquires) {
  Bench b;
  b.Configure({{"Other", acqlink::kLogger16, acqlink::StandardModules(acqlink::kLogger16), {}},
               Bench::DeviceFor(2, "Bench 90N")});
  b.selector.name = "Bench 90N";
  // A status of 0 means success; ASSERT stops the test here because every later check reads the
  // open set.
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  EXPECT_EQ(b.ui.statuses, (std::vector<std::string>{
                               "Looking for Hardware Device", "Querying Hardware Device: Bench 90N",
                               "Initializing Hardware", "Connected to Bench 90N"}));
  EXPECT_TRUE(b.ui.messages.empty());
  EXPECT_EQ(b.selector.shown, 1);
  EXPECT_EQ(b.path->OpenSet()->ArmIndicator(), 1);
  // The scan list holds 8 inputs.
  EXPECT_EQ(b.path->OpenSet()->Acquisition().Scans()->Count(), 8);
  // The buffer holds 8 inputs × 2048 scans per block, plus one more value.
  EXPECT_EQ(b.path->ScanBuffer.size(), 8u * 2048 + 1);
  // 2560 scans/s with 2048-scan blocks is 1.25 blocks per second, the same numbers as the first
  // row of the buffer test below.
  EXPECT_EQ(b.path->OpenSet()->Acquisition().ScanRate(), 2560.0f);
  // The window's own device set is gone again: only the open set is left.
  EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 1);

  // A later start keeps the open device and only sets it up again.
  b.path->StopDevice();
  // Statuses are cleared so that only those of the second setup are compared; the reused set skips
  // the query and initialise steps.
  b.ui.statuses.clear();
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  // The count stays 1 because the already open device is set up again without showing the window.
  EXPECT_EQ(b.selector.shown, 1);
  EXPECT_EQ(b.ui.statuses,
            (std::vector<std::string>{"Looking for Hardware Device", "Connected to Bench 90N"}));
  EXPECT_EQ(b.path->OpenSet()->Acquisition().Scans()->Count(), 8);
}

// Hardware 2 rows, traced: the scan rate is 2.56 × F, blocks per second are that rate over the
// block size, and fast is expected only above 10 blocks/s. For F 5000 with 512-scan blocks: 12800
// scans/s, 25 blocks/s, fast, and bufferScans 12800 is one second of scans. At F 1000 one second
// (2560) is under two 2048-scan blocks, so 4096 is expected.
TEST(SetupDevice, BufferSizeFastTransferAndReadFollowTheBlockRate) {
  struct Case {
    long hardware;
    double rate;
    long blockSize;
    long bufferScans;
    bool fast;
  };
  const Case cases[] = {
      {2, 1000, 2048, 4096, false},      // 1.25 blocks/s raised to 2
      {5, 1000, 2048, 16384, false},     // k = 4 on Pellix
      {6, 10, 512, 7 * 2 * 512, false},  // k = 7
      {5, 12000, 2048, 30720, true},     // 2.56 F >= 27000: k = 1; 15 blocks/s
      {2, 20000, 512, 51200, true},      // 100 blocks/s
      {2, 2000, 512, 5120, false},       // exactly 10 blocks/s: not fast
      {2, 5000, 512, 12800, true},       // 25 blocks/s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hardware " << c.hardware << " F " << c.rate);
    Bench b(c.hardware);
    b.m.ProjectSetup.Analyzer.AnalysisRate = c.rate;
    b.m.ProjectSetup.Analyzer.BlockSize = c.blockSize;
    b.Configure({Bench::DeviceFor(c.hardware)});
    b.selector.name = "Rig";
    ASSERT_EQ(b.path->SetupDevice().status(), 0);
    const auto& t = b.path->OpenSet()->Transfer();
    EXPECT_EQ(t.Values().bufferScans, c.bufferScans);
    EXPECT_EQ(t.Values().fast, c.fast);
    // One block for 8 inputs, the size ReadDeviceBlock fills.
    std::vector<float> raw(8 * static_cast<std::size_t>(c.blockSize));
    PollResult r = PollResult::None;
    // ReadDeviceBlock returns None until a whole block has arrived, so it is polled up to 200
    // times.
    for (int i = 0; i < 200 && r == PollResult::None; ++i) r = b.path->ReadDeviceBlock(raw);
    ASSERT_EQ(r, PollResult::Block);
    // The single block must come through exactly one read of the kind the row's fast flag selects.
    EXPECT_EQ(t.FastReads(), c.fast ? 1 : 0);
    EXPECT_EQ(t.NormalReads(), c.fast ? 0 : 1);
  }
}

// With 6.25 charge blocks the status shows "6" and 7 blocks are discarded, their messages counting
// 6 down to 0. With 68.75 the status shows "69" and 69 are discarded. Without IEPE on channel 2,
// or without a pending reinit, the charge is 0 and no status appears.
TEST(SetupDevice, IcpChargeDiscardsBlocksWhileTheSupplySettles) {
  struct Case {
    long highPass;
    bool iepe;
    bool reinit;
    Single charge;
    std::string status;
    int discarded;
  };
  const Case cases[] = {
      {1, true, true, 6.25f, "Charging ICP Inputs... 6", 7},
      {0, true, true, 68.75f, "Charging ICP Inputs... 69", 69},
      {1, false, true, 0, "", 0},
      {1, true, false, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.discarded);
    Bench b;
    b.m.ProjectSetup.Analyzer.HighPassOption = c.highPass;
    b.m.ProjectSetup.Channels.IepeOn[2] = c.iepe ? 1 : 0;
    // The charge is only counted when a reinit is pending, and Start clears the flag, which is
    // checked below.
    b.path->SetReinit(c.reinit);
    b.Configure({Bench::DeviceFor(2)});
    b.selector.name = "Rig";
    DeviceBlockSource source(*b.path);
    AcquisitionCycle cycle(b.m, b.run, source, &b.hooks);
    ASSERT_TRUE(cycle.Start());
    EXPECT_FLOAT_EQ(b.path->IcpChargeBlocks, c.charge);
    EXPECT_FALSE(b.path->ReinitPending());
    // For rows with no status, the search is for an empty string, and it must find none.
    const bool shown =
        std::find(b.ui.statuses.begin(), b.ui.statuses.end(), c.status) != b.ui.statuses.end();
    EXPECT_EQ(shown, !c.status.empty());
    int blocks = 0;
    // Steps until the first average arrives, capped at 200. The counter advances only on steps
    // taken while charging messages exist and no average has yet been made.
    while (b.m.Run().AvgCount() == 0 && blocks < 200) {
      ASSERT_TRUE(cycle.Step());
      if (b.m.Run().AvgCount() == 0 && !b.hooks.icp.empty()) ++blocks;
    }
    // Each discarded block posts one charging message, so the message count equals the discards.
    EXPECT_EQ(static_cast<int>(b.hooks.icp.size()), c.discarded);
    if (c.discarded == 7) {
      EXPECT_EQ(b.hooks.icp.front(), "Charging ICP Input Channels... 6");
      EXPECT_EQ(b.hooks.icp.back(), "Charging ICP Input Channels... 0");
    }
    // After the charge, the indicator is hidden and the first kept block makes exactly one
    // average.
    EXPECT_FALSE(b.hooks.icpVisible);
    EXPECT_EQ(b.m.Run().AvgCount(), 1);
  }
}

// Hardware 3's SX-7 module at position 9 takes its settings from the project: overload level 80,
// and low-pass filter index 8 for rate 5000 (the same as Sx7FilterIndex below). Channel 2 gets AC
// coupling code 1 under the 1.0 Hz high-pass option, and channel 3 keeps its DC code 2.
TEST(SetupChannels, ModuleSettingsFollowTheProjectSetup) {
  // Hardware 3: a Surgent with an SX-7 module at position 9.
  Bench b(3);
  auto& a = b.m.ProjectSetup.Analyzer;
  auto& ch = b.m.ProjectSetup.Channels;
  a.AnalysisRate = 5000;
  a.BlockSize = 4096;
  a.HighPassOption = 1;
  a.OverloadOn = 1;
  a.OverloadPercent = 80;
  ch.IepeOn[2] = 1;
  ch.Coupling[3] = 2;
  ch.ChannelType[3] = kAcceleration;
  // Index 12 lies outside the nine ranges, so the project's index is reset to 0 and the channel
  // gets range 1. Index 4 on channel 3 gives range 5.
  ch.RangeIndex[2] = 12;  // beyond the 9 ranges
  ch.RangeIndex[3] = 4;
  // Leading and trailing spaces are expected to be gone in the module's name and units.
  ch.ChannelName[2] = "  Outboard ";
  ch.EUName[2] = " g ";
  b.Configure({Bench::DeviceFor(3)});
  b.selector.name = "Rig";
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  auto& device = b.OpenDevice();
  auto sx7 = device.ModuleItem(9);
  EXPECT_FLOAT_EQ(sx7->OverloadLevelValue(), 80);
  const auto& s2 = sx7->ChannelItem(2)->Settings();
  const auto& s3 = sx7->ChannelItem(3)->Settings();
  const auto& s4 = sx7->ChannelItem(4)->Settings();
  EXPECT_EQ(s2.lowPassFilter, 8);
  EXPECT_EQ(s2.coupling, 1);  // AC behind the 1.0 Hz high-pass
  EXPECT_EQ(s3.coupling, 2);  // DC
  EXPECT_EQ(s2.sx7Mode, 2);
  EXPECT_TRUE(s2.supplyOn);
  EXPECT_FALSE(s3.supplyOn);
  EXPECT_TRUE(s2.overloadDetection);
  EXPECT_FALSE(s4.overloadDetection);  // an Unused channel never
  EXPECT_EQ(s2.name, "Outboard");
  EXPECT_EQ(s2.units, "g");
  EXPECT_EQ(s2.range, 1);
  EXPECT_EQ(ch.RangeIndex[2], 0);  // repaired
  EXPECT_EQ(s3.range, 5);
  EXPECT_TRUE(s2.enabled);

  // The same with the 0.1 Hz option: the SX-7 AC code is 0.
  b.path->StopDevice();
  // The second setup uses the 0.1 Hz option and rate 20000, which give coupling code 0 and filter
  // index 10.
  a.HighPassOption = 0;
  a.AnalysisRate = 20000;
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  EXPECT_EQ(sx7->ChannelItem(2)->Settings().coupling, 0);
  EXPECT_EQ(sx7->ChannelItem(2)->Settings().lowPassFilter, 10);
}

// On hardware 4 the SX-3 at position 9 gets high-pass selection 0 for option 1 and 1 for option 0.
// Channel 1, with IEPE on, gets sensor supply 2, while channel 2, without it, gets 0. The mode and
// the 1000 corner do not depend on the option.
TEST(SetupChannels, Sx3HighPassCodesRunOppositeToSx7) {
  for (long option : {0L, 1L}) {
    Bench b(4);
    b.m.ProjectSetup.Analyzer.HighPassOption = option;
    b.m.ProjectSetup.Channels.IepeOn[1] = 1;
    b.Configure({Bench::DeviceFor(4)});
    b.selector.name = "Rig";
    ASSERT_EQ(b.path->SetupDevice().status(), 0);
    auto& device = b.OpenDevice();
    const auto& s1 = device.ModuleItem(9)->ChannelItem(1)->Settings();
    EXPECT_EQ(s1.highPassSelection, option == 1 ? 0 : 1);
    EXPECT_EQ(s1.sensorSupply, 2);
    EXPECT_EQ(s1.sx3Mode, 1);
    EXPECT_FLOAT_EQ(s1.lowPassCorner, 1000);
    EXPECT_EQ(device.ModuleItem(9)->ChannelItem(2)->Settings().sensorSupply, 0);
  }
}

// The index is that of the first filter corner at or above the rate. 10 and 5 give 0, 15 and 20
// give 1, and 60000, above every corner listed, gives 0.
TEST(Sx7FilterIndex, FirstCornerAtOrAboveTheSpan) {
  const std::pair<double, long> cases[] = {{10, 0},   {5, 0},      {15, 1},     {20, 1},
                                           {5000, 8}, {20000, 10}, {50000, 11}, {60000, 0}};
  for (const auto& [rate, index] : cases) EXPECT_EQ(Sx7FilterIndex(rate), index) << rate;
}

// A channel count that does not match the hardware ends setup with kDeviceChannelMismatch, the
// not-detected text shown as information, no open set and no device set left.
TEST(ConnectDevice, ChannelCountMismatchIsRejectedAndClosed) {
  struct Case {
    long hardware;
    acqlink::DeviceConfig device;
  };
  const Case cases[] = {
      // Two SX-7 modules: 16 channels; the scan list is cut to 8, yet 16 is
      // reported and the device is refused.
      {3,
       {"Rig",
        acqlink::kSurgent20,
        acqlink::StandardModules(acqlink::kSurgent20, acqlink::kModuleSx7, 2),
        {}}},
      {5, {"Rig", acqlink::kPellix5, acqlink::StandardModules(acqlink::kPellix5), {}}},  // 5 of 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hardware);
    Bench b(c.hardware);
    b.Configure({c.device});
    b.selector.name = "Rig";
    EXPECT_EQ(b.path->SetupDevice().status(), kDeviceChannelMismatch);
    EXPECT_EQ(b.ui.messages, std::vector<std::string>{kNotDetectedText});
    EXPECT_EQ(b.ui.icons.back(), MessageIcon::Information);
    EXPECT_FALSE(b.path->OpenSet());
    EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 0);
    if (c.hardware == 3) {
      // On hardware 3, 8 scan list entries are removed before the count is compared.
      EXPECT_EQ(b.gate->Count("ScanList.Remove"), 8);
    }
  }
}

// Each row drives the window differently: cancel, run the utility, accept an unsupported kind, or
// accept a name that is not listed. The result code and the number of commands run are checked.
TEST(SelectAndOpenDevice, ResultsOfTheWindow) {
  struct Case {
    std::string what;
    std::function<void(DeviceSelection&)> act;
    long result;
    int runs;
  };
  const Case cases[] = {
      {"cancel", [](DeviceSelection& s) { s.Cancel(); }, kDeviceSelectionCancelled, 0},
      {"utility", [](DeviceSelection& s) { s.RunConfiguration(); }, kDeviceSearchAgain, 1},
      {"refused kind",
       [](DeviceSelection& s) {
         s.SelDeviceName = "Logger";
         s.SelDeviceKind = acqlink::kLogger16;
         s.Accept();
       },
       kDeviceKindRefused, 0},
      {"unknown name",
       [](DeviceSelection& s) {
         s.SelDeviceName = "Gone";
         s.SelDeviceKind = acqlink::kTarvik90N;
         s.Accept();
       },
       kDeviceNotOpened, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.Configure({Bench::DeviceFor(2), {"Logger", acqlink::kLogger16, {}, {}}});
    b.selector.act = c.act;
    auto set = b.path->SystemObject()->AddDeviceSet();
    EXPECT_EQ(b.path->SelectAndOpenDevice(set), c.result);
    // Only the utility row runs a command; that command must be the configuration utility's.
    EXPECT_EQ(static_cast<int>(b.runner.commands.size()), c.runs);
    if (c.runs > 0) {
      EXPECT_EQ(b.runner.commands[0], ConfigurationUtilityCommand());
    }
    // Nothing stays open in the caller's set in any row, and the window's own set is removed, so
    // the count of 1 is the caller's set.
    EXPECT_EQ(set->OpenedCount(), 0);
    EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 1);  // the window's set removed
  }
}

// A device configured while the window was open (Add as Analyzer) is the
// one opened when it is accepted; one removed meanwhile is not found.
TEST(SelectAndOpenDevice, ConfigurationChangedWhileTheWindowWasOpen) {
  // The set lists "Old", but the configuration says "New" by the time the window accepts it. The
  // test expects "New" to be opened.
  Bench b;
  b.Configure({Bench::DeviceFor(2, "Old")});
  auto set = b.path->SystemObject()->AddDeviceSet();  // lists "Old"
  b.Configure({Bench::DeviceFor(2, "New")});          // the window lists "New"
  b.selector.name = "New";
  EXPECT_EQ(b.path->SelectAndOpenDevice(set), 0);
  ASSERT_EQ(set->OpenedCount(), 1);
  EXPECT_EQ(set->OpenedItem(1)->Name(), "New");

  Bench gone;
  gone.Configure({Bench::DeviceFor(2, "Old")});
  // Here "Old" is accepted after the configuration has already dropped it, so the open fails with
  // kDeviceNotOpened. The last status names the device that was queried.
  gone.selector.act = [&](DeviceSelection& s) {
    gone.Configure({Bench::DeviceFor(2, "New")});  // removed while listed
    s.Accept();
  };
  auto listed = gone.path->SystemObject()->AddDeviceSet();
  EXPECT_EQ(gone.path->SelectAndOpenDevice(listed), kDeviceNotOpened);
  EXPECT_EQ(gone.ui.statuses.back(), "Querying Hardware Device: Old");
}

// Device.Open failing with error 77 leaves nothing opened and shows no message. The only trace is
// one log line carrying the library's code.
TEST(SelectAndOpenDevice, LibraryErrorWhileOpeningClosesTheSet) {
  Bench b;
  b.Configure({Bench::DeviceFor(2)});
  b.selector.name = "Rig";
  b.gate->Fail("Device.Open", 77);
  auto set = b.path->SystemObject()->AddDeviceSet();
  EXPECT_EQ(b.path->SelectAndOpenDevice(set), kDeviceNotOpened);
  EXPECT_EQ(set->OpenedCount(), 0);
  EXPECT_TRUE(b.ui.messages.empty());
  EXPECT_EQ(b.events.log, std::vector<std::string>{"Device.Open failed (error 77)"});
}

// The window's list cannot be read: the search ends quietly with -13,
// whatever the operator chose, and the library's error is logged.
TEST(SelectAndOpenDevice, AListThatCannotBeReadEndsTheSearch) {
  struct Case {
    std::string what;
    int skip;  // descriptor reads that succeed first
    std::function<void(DeviceSelection&)> act;
    long result;
    int shown;
  };
  const Case cases[] = {
      {"at load", 0, [](DeviceSelection& s) { s.Accept(); }, kDeviceNotOpened, 0},
      {"refresh, then accept", 1,
       [](DeviceSelection& s) {
         s.Refresh();
         s.Accept();
       },
       kDeviceNotOpened, 1},
      {"refresh, then cancel", 1,
       [](DeviceSelection& s) {
         s.Refresh();
         EXPECT_FALSE(s.ListVisible());
         s.Cancel();
       },
       kDeviceNotOpened, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.Configure({Bench::DeviceFor(2)});
    b.selector.act = c.act;
    // Load reads the descriptor once to list it and once to select it.
    b.gate->Fail("DeviceSet.Descriptor", 5, c.skip == 0 ? 0 : 2, 1);
    auto set = b.path->SystemObject()->AddDeviceSet();
    EXPECT_EQ(b.path->SelectAndOpenDevice(set), c.result);
    EXPECT_EQ(b.selector.shown, c.shown);
    // Whatever the operator did, the one library error is logged and no message box appears.
    EXPECT_EQ(b.events.log, std::vector<std::string>{"DeviceSet.Descriptor failed (error 5)"});
    EXPECT_TRUE(b.ui.messages.empty());
    EXPECT_EQ(set->OpenedCount(), 0);
  }
}

// A runner result of -1 means the utility cannot be started. The message names the first element
// of the utility command. The search then starts over, and on the second showing the operator
// cancels.
TEST(SelectAndOpenDevice, AUtilityThatCannotRunIsTold) {
  Bench b;
  b.Configure({Bench::DeviceFor(2)});
  b.runner.result = -1;
  int shows = 0;
  b.selector.act = [&](DeviceSelection& s) {
    if (++shows == 1)
      s.RunConfiguration();
    else
      s.Cancel();
  };
  EXPECT_EQ(b.path->ConnectDevice(), kDeviceSelectionCancelled);
  EXPECT_EQ(b.ui.messages, std::vector<std::string>{"Unable to run the configuration utility " +
                                                    ConfigurationUtilityCommand().front() + "."});
  EXPECT_EQ(shows, 2);  // the search started over
}

// With nothing configured, the first showing has no list and the operator runs the utility. onRun
// adds "Added", so the second showing finds it. ConnectDevice returns its 8 channels.
TEST(ConnectDevice, UtilityStartedFromTheWindowStartsTheSearchOver) {
  Bench b;
  b.Configure({});
  int shows = 0;
  b.selector.act = [&](DeviceSelection& s) {
    if (++shows == 1) {
      EXPECT_FALSE(s.ListVisible());  // nothing configured: the warning shows
      s.RunConfiguration();
      return;
    }
    NamedDeviceSelector("Added").ShowModal(s);
  };
  b.runner.onRun = [&] { b.Configure({Bench::DeviceFor(2, "Added")}); };
  EXPECT_EQ(b.path->ConnectDevice(), 8);
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(b.OpenDevice().Name(), "Added");
}

// Logger and kind 2222 are left out of the list. Positions 2 and 4 are the entries' places in the
// configured order, counted from 1. The first listed entry, "P3", starts selected.
TEST(DeviceSelection, ListsOnlySupportedKindsAndSelectsTheFirst) {
  Bench b;
  b.Configure({{"Logger", acqlink::kLogger16, {}, {}},
               Bench::DeviceFor(5, "P3"),
               {"Odd", 2222, {}, {}},
               Bench::DeviceFor(3, "S20")});
  DeviceSelection s(*b.path->SystemObject(), b.runner);
  s.Load();
  ASSERT_TRUE(s.ListVisible());
  ASSERT_EQ(s.Entries().size(), 2u);
  EXPECT_EQ(s.Entries()[0].name, "P3");
  EXPECT_EQ(s.Entries()[0].position, 2);
  EXPECT_EQ(s.Entries()[1].position, 4);
  EXPECT_EQ(s.SelDeviceName, "P3");
  EXPECT_EQ(s.SelDeviceKind, acqlink::kPellix3);
  EXPECT_TRUE(s.AcceptEnabled());
  s.SelectEntry(1);
  EXPECT_EQ(s.SelectedLabel(), "S20");
  // Load creates one device set of its own, and Unload removes it again.
  EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 1);
  EXPECT_TRUE(s.Unload().ok());
  EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 0);

  // With only an unsupported kind configured, the list is hidden, the label reads "None", Accept
  // is disabled and the kind is -1.
  b.Configure({{"Logger", acqlink::kLogger16, {}, {}}});
  DeviceSelection none(*b.path->SystemObject(), b.runner);
  none.Load();
  EXPECT_FALSE(none.ListVisible());
  EXPECT_EQ(none.SelectedLabel(), "None");
  EXPECT_FALSE(none.AcceptEnabled());
  EXPECT_EQ(none.SelDeviceKind, -1);
}

// The bench is hardware 2, yet a device of hardware 3's kind is opened and returns 8 channels.
TEST(ConnectDevice, SelectionDoesNotCompareTheKindWithTheHardware) {
  Bench b(2);
  b.Configure({Bench::DeviceFor(3, "S20")});  // kind 4096 with 8 channels
  b.selector.name = "S20";
  EXPECT_EQ(b.path->ConnectDevice(), 8);
}

// ---- remembered device -------------------------------------------------------

// Connects once, saves the configuration as shutdown does, and restarts.
void ConnectSaveRestart(Bench& b, long hardware, const std::string& name = "Rig") {
  b.Configure({Bench::DeviceFor(hardware, name)});
  b.selector.name = name;
  // ConnectDevice returns the channel count on success, so the hardware's count is expected.
  ASSERT_EQ(b.path->ConnectDevice(), ChannelCountFor(hardware));
  b.path->SaveDeviceConfig();
  // An empty log means saving the configuration raised no library error.
  ASSERT_TRUE(b.events.log.empty());
  b.path->ReleaseDevice();
  b.Restart();
  // The name is cleared so that, after the restart, a window shown again accepts no device; a
  // connect can then only succeed through the remembered device.
  b.selector.name.clear();
}

// For each hardware the remembered name is found again: the path scans rather than queries, asks
// no question, and removes its trial device set.
TEST(ReconnectLastDevice, SameNameOpensWithoutAQuestion) {
  for (long hardware : {2L, 3L, 4L, 5L, 6L}) {
    SCOPED_TRACE(hardware);
    Bench b(hardware);
    ConnectSaveRestart(b, hardware);
    EXPECT_EQ(b.path->ConnectDevice(), ChannelCountFor(hardware));
    EXPECT_EQ(b.selector.shown, 1);  // only the first run asked
    EXPECT_TRUE(b.ui.questions.empty());
    EXPECT_EQ(b.ui.statuses, (std::vector<std::string>{"Scanning Hardware", "Initializing Hardware",
                                                       "Connected to Rig"}));
    EXPECT_EQ(b.path->SystemObject()->DeviceSetCount(), 1);  // the trial set removed
  }
}

// The remembered "Rig" is gone, but "Renamed" has the same layout, so a question proposes it. Yes
// opens it directly. No shows the not-detected text and the window again, and there the selector
// accepts "Renamed" as well.
TEST(ReconnectLastDevice, RenamedEntryIsProposedByLayout) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    Bench b;
    ConnectSaveRestart(b, 2);
    b.Configure({Bench::DeviceFor(3, "Surgent"), Bench::DeviceFor(2, "Renamed")});
    b.ui.answers.push_back(yes);
    b.selector.name = "Renamed";
    EXPECT_EQ(b.path->ConnectDevice(), 8);
    ASSERT_EQ(b.ui.questions.size(), 1u);
    EXPECT_EQ(b.ui.questions[0],
              "The Hardware device used in your last monitoring session could not be found.\n\n"
              "However, a device matching the same configuration was found.  Do you want to\n"
              "use the hardware configuration named: Renamed");
    EXPECT_EQ(b.OpenDevice().Name(), "Renamed");
    if (yes) {
      EXPECT_TRUE(b.ui.messages.empty());
      EXPECT_EQ(b.selector.shown, 1);
    } else {
      EXPECT_EQ(b.ui.messages, std::vector<std::string>{kNotDetectedText});
      EXPECT_EQ(b.selector.shown, 2);
    }
  }
}

// One SX-7 module was remembered, but the only device has two, so no question is asked. The window
// shows again, accepts nothing, and the connect fails.
TEST(ReconnectLastDevice, DifferentLayoutIsNeverProposed) {
  Bench b(3);
  ConnectSaveRestart(b, 3);
  // Same kind, but two expansion modules where one was remembered.
  b.Configure({{"Other",
                acqlink::kSurgent20,
                acqlink::StandardModules(acqlink::kSurgent20, acqlink::kModuleSx7, 2),
                {}}});
  EXPECT_EQ(b.path->ConnectDevice(), kDeviceNotOpened);  // the window was cancelled
  EXPECT_TRUE(b.ui.questions.empty());
  EXPECT_EQ(b.ui.messages, std::vector<std::string>{kNotDetectedText});
  EXPECT_EQ(b.selector.shown, 2);
}

// A remembered file with two devices, or one that cannot be parsed, gives no reconnect. The first
// status is the window's query for "Rig", and the window shows once.
TEST(ConnectDevice, NoReconnectWithoutExactlyOneRememberedDevice) {
  struct Case {
    std::string what;
    std::string file;
  };
  const Case cases[] = {
      {"two devices",
       "<acqlink-configuration><deviceset>"
       "<device name=\"Rig\" kind=\"1038\"><module kind=\"1\" channels=\"0\"/>"
       "<module kind=\"65575\" channels=\"8\"/></device>"
       "<device name=\"Rig\" kind=\"1038\"/></deviceset></acqlink-configuration>"},
      {"unreadable", "not xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.Configure({Bench::DeviceFor(2)});
    b.files.CreateFolder(b.m.ProgramFolder);
    // The file is written directly into the created program folder, without going through
    // SaveDeviceConfig.
    std::ofstream(b.path->DeviceConfigPath()) << c.file;
    b.selector.name = "Rig";
    EXPECT_EQ(b.path->ConnectDevice(), 8);
    EXPECT_EQ(b.selector.shown, 1);
    EXPECT_EQ(b.ui.statuses.front(), "Querying Hardware Device: Rig");
  }
}

// Forgetting keeps the file, but the next connect neither scans nor asks. It goes straight to the
// window, its second showing overall.
TEST(ForgetDeviceConfig, EmptyConfigurationLeadsToTheSelectionWindow) {
  Bench b;
  ConnectSaveRestart(b, 2);
  b.path->ForgetDeviceConfig();  // the hardware changed
  ASSERT_TRUE(b.files.Exists(b.path->DeviceConfigPath()));
  b.selector.name = "Rig";
  EXPECT_EQ(b.path->ConnectDevice(), 8);
  EXPECT_EQ(b.selector.shown, 2);
  EXPECT_TRUE(b.ui.questions.empty());
  EXPECT_EQ(std::count(b.ui.statuses.begin(), b.ui.statuses.end(), "Scanning Hardware"), 0);
}

// With no open device and no file, forgetting creates no file.
TEST(ForgetDeviceConfig, NothingOpenAndNoFileDoesNothing) {
  Bench b;
  b.path->ForgetDeviceConfig();
  EXPECT_FALSE(b.files.Exists(b.path->DeviceConfigPath()));
}

// After SaveAcqAndClose no set is open. A connect with no name to accept then reconnects to the
// saved device without showing the window again.
TEST(SaveAcqAndClose, RemembersTheOpenSetForTheNextConnect) {
  Bench b;
  b.Configure({Bench::DeviceFor(2)});
  b.selector.name = "Rig";
  ASSERT_EQ(b.path->ConnectDevice(), 8);
  b.path->SaveAcqAndClose();
  EXPECT_FALSE(b.path->OpenSet());
  b.selector.name.clear();
  EXPECT_EQ(b.path->ConnectDevice(), 8);
  EXPECT_EQ(b.selector.shown, 1);
}

// The program folder cannot be created: the configuration is not saved and
// the status line names the folder and the cause.
TEST(DeviceConfig, AFolderThatCannotBeCreatedIsTold) {
  for (const bool saveAcq : {false, true}) {
    SCOPED_TRACE(saveAcq);
    Bench b;
    b.Configure({Bench::DeviceFor(2)});
    b.selector.name = "Rig";
    ASSERT_EQ(b.path->ConnectDevice(), 8);
    // Refuse makes file operations under "/orvella" fail with ENOSPC, whose text appears at the
    // end of the status.
    b.files.Refuse("/orvella", ENOSPC);
    if (saveAcq)
      b.path->SaveAcqAndClose();
    else
      b.path->SaveDeviceConfig();
    EXPECT_EQ(b.ui.statuses.back(), "Unable to create the data folder " + b.m.ProgramFolder +
                                        ": No space left on device.");
    EXPECT_FALSE(b.files.Exists(b.path->DeviceConfigPath()));
  }
}

// Whether two devices count as the same layout depends on kind, bench hardware and modules. SX-3
// at 9 matches on hardware 4 but not 3. Kind 4096 matches on 3 but not 2, and 1038 on 2 but not 3.
// Two 1054 devices match whatever their modules. Different kinds, module kinds or input counts
// never match.
TEST(SameDeviceLayout, KindsHardwareAndModules) {
  using acqlink::StandardModules;
  const auto sx7 = StandardModules(acqlink::kSurgent20, acqlink::kModuleSx7, 1);
  const auto sx3 = StandardModules(acqlink::kSurgent20, acqlink::kModuleSx3, 1);
  struct Case {
    std::string what;
    long hardware;
    long kindA;
    std::vector<acqlink::ModuleConfig> a;
    long kindB;
    std::vector<acqlink::ModuleConfig> b;
    bool same;
  };
  const Case cases[] = {
      {"SX-3 at 9 on hardware 3", 3, 4096, sx3, 4096, sx3, false},
      {"SX-3 at 9 on hardware 4", 4, 4096, sx3, 4096, sx3, true},
      {"SX-7 on hardware 3", 3, 4096, sx7, 4096, sx7, true},
      {"4096 on hardware 2", 2, 4096, sx7, 4096, sx7, false},
      {"1038 on hardware 2", 2, 1038, StandardModules(1038), 1038, StandardModules(1038), true},
      {"1038 on hardware 3", 3, 1038, StandardModules(1038), 1038, StandardModules(1038), false},
      {"two 1054 always", 6, 1054, StandardModules(1054), 1054, {{1, 0}}, true},
      {"1054 and 1055", 5, 1054, StandardModules(1054), 1055, StandardModules(1055), false},
      {"module kind differs", 2, 1038, StandardModules(1038), 1038, {{65575, 8}, {1, 0}}, false},
      {"inputs differ", 2, 1038, StandardModules(1038), 1038, {{1, 0}, {65575, 7}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b(c.hardware);
    auto env = b.env;
    auto a =
        std::make_shared<acqlink::Device>(env, std::weak_ptr<acqlink::DeviceSet>(), "A", c.kindA);
    auto d =
        std::make_shared<acqlink::Device>(env, std::weak_ptr<acqlink::DeviceSet>(), "B", c.kindB);
    a->TakeLayout(c.a);
    d->TakeLayout(c.b);
    EXPECT_EQ(b.path->SameDeviceLayout(a.get(), d.get()), c.same);
  }
  Bench b;
  // A null pair is not the same layout.
  EXPECT_FALSE(b.path->SameDeviceLayout(nullptr, nullptr));
}

// ---- library errors ----------------------------------------------------------

TEST(SetupDevice, LibraryErrorsAndTheirMessages) {
  struct Case {
    long hardware;
    std::string call;
    long result;
    std::vector<std::string> messages;
  };
  // Arm and buffer failures give kDeviceSetupError with the library code in the message. Range and
  // name failures are ignored. ICP failures show a message, but the setup still returns 0. The
  // SX-3 supply failure is shown twice.
  const Case cases[] = {
      {2, "DeviceSet.Arm", kDeviceSetupError, {"Unable to Setup Hardware Device,  Error = 4242"}},
      {2,
       "Transfer.SetBufferScans",
       kDeviceSetupError,
       {"Unable to Setup Hardware Device,  Error = 4242"}},
      {2, "Channel.SelectRange", 0, {}},  // common settings: ignored
      {2, "Channel.SetName", 0, {}},
      {2, "Channel.SetIepe", 0, {"Unable to setup ICP for channel: 1"}},
      {3, "Module.SetOverloadLevel", 0, {"Unable to setup ICP for SX-7 Module"}},
      {4,
       "Channel.SetSensorSupply",
       0,
       {"Unable to setup ICP for SX-3 Module", "Unable to setup ICP for SX-3 Module"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Bench b(c.hardware);
    b.Configure({Bench::DeviceFor(c.hardware)});
    b.selector.name = "Rig";
    b.gate->Fail(c.call, 4242);
    EXPECT_EQ(b.path->SetupDevice().status(), c.result);
    EXPECT_EQ(b.ui.messages, c.messages);
    if (c.result == kDeviceSetupError) {
      EXPECT_TRUE(b.path->OpenSet());  // stays open
    }
  }
}

// With the stepping clock set here, fewer scans than a block are available at the read. It returns
// None, leaves the 7.0 sentinel in the buffer, posts no status and counts no read.
TEST(ReadDeviceBlock, FewerScansThanABlockLeaveEverythingAlone) {
  Bench b;
  b.env->time = std::make_shared<acqlink::SteppingTime>(0.0001);
  b.Configure({Bench::DeviceFor(2)});
  b.selector.name = "Rig";
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  std::vector<float> raw(8 * 2048, 7.0f);
  b.ui.statuses.clear();
  EXPECT_EQ(b.path->ReadDeviceBlock(raw), PollResult::None);
  EXPECT_EQ(raw[0], 7.0f);
  EXPECT_TRUE(b.ui.statuses.empty());
  EXPECT_EQ(b.path->OpenSet()->Transfer().NormalReads(), 0);
}

// The feed writes input n as n + 0.001 × (scan mod 100). On hardware 5, channel c's block starts
// at (c − 1) × 2048, and element 5 of that block holds c + 0.005. Everything past 4 × 2048 keeps
// its -1.
TEST(ReadDeviceBlock, ChannelsComeInScanListOrder) {
  Bench b(5);
  b.env->feed = [](double, int scans, std::span<float> block) {
    for (int input = 1; input <= 8; ++input)
      for (int s = 0; s < scans; ++s)
        block[static_cast<std::size_t>((input - 1) * scans + s)] =
            static_cast<float>(input) + 0.001f * static_cast<float>(s % 100);
  };
  b.Configure({Bench::DeviceFor(5)});
  b.selector.name = "Rig";
  ASSERT_EQ(b.path->SetupDevice().status(), 0);
  std::vector<float> raw(8 * 2048, -1.0f);
  ASSERT_EQ(b.path->ReadDeviceBlock(raw), PollResult::Block);
  for (int c = 1; c <= 4; ++c) {
    EXPECT_FLOAT_EQ(raw[static_cast<std::size_t>((c - 1) * 2048)], c);
    EXPECT_FLOAT_EQ(raw[static_cast<std::size_t>((c - 1) * 2048 + 5)], c + 0.005f);
  }
  EXPECT_EQ(raw[4 * 2048], -1.0f);  // channels past the hardware's count untouched
}

}  // namespace
}  // namespace orvella
