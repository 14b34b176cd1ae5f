/*
 * Tests the front-end acquisition path, where a FrontEndSource is driven by an AcquisitionCycle
 * over a fake library. FakeFrontEnd logs every call name, records the arguments and answers from
 * settable results or a status script. FrontEndBench wires the fake, source and cycle onto a Bench
 * built with hardware 0. Each test sets the fake's results before Start, drives Step, then checks
 * the call log, the operator's statuses and messages, the events and the run state.
 */
#include "acquisition/core/FrontEndPath.h"

#include <deque>

#include "tests/hardware/HardwareFixture.h"

namespace orvella {
namespace {

using testing::Bench;

// Records the calls; ThistStatus_VB answers from a script (then repeats
// its last answer), ThistData_VB returns the newest number answered.
class FakeFrontEnd : public FrontEndLibrary {
 public:
  // Both init variants return the same initResult, so one setting fails whichever variant the
  // hardware row picks.
  std::int32_t Init32() override { return Log("Init32", initResult); }
  std::int32_t Init32_8ch() override { return Log("Init32_8ch", initResult); }
  std::int32_t SetFrange_VB(double& rate, double& ratio) override {
    rates.push_back({rate, ratio});
    return Log("SetFrange_VB", 0);
  }
  std::int32_t SetBSize_VB(std::int32_t& n) override {
    blockSizes.push_back(n);
    return Log("SetBSize_VB", 0);
  }
  std::int32_t SetChannel_VB(std::int16_t c, double& fsv, double gain, std::int32_t a,
                             std::int32_t b, std::int32_t cc, std::int32_t d,
                             std::int32_t n) override {
    // The four integer arguments are summed into one field, so a test sees any non-zero value
    // there but not which argument it came from.
    channels.push_back({c, fsv, gain, a + b + cc + d, n});
    return Log("SetChannel_VB", 0);
  }
  std::int32_t SetTrig_VB(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {
    return Log("SetTrig_VB", trigResult);
  }
  std::int32_t StartThist_VB(std::int32_t& status, std::uint8_t* bytes, std::int32_t& sixteen,
                             void*, std::int32_t& eight) override {
    // Fails the test unless the source passes a zeroed status and first byte, 16 and 8.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(sixteen, 16);
    EXPECT_EQ(eight, 8);
    return Log("StartThist_VB", 0);
  }
  std::int32_t ThistStatus_VB(std::int32_t& mode, std::int32_t& command, std::int16_t*, void*,
                              void*) override {
    EXPECT_EQ(mode, -1);
    commands.push_back(command);
    // Each status call consumes one scripted value; once the script is empty, `last` is repeated.
    // For example, the script {0, 1} answers 0, 1, 1, 1 and so on.
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
    }
    return Log("ThistStatus_VB", last);
  }
  std::int32_t ThistData_VB(std::int32_t& mode, float* block) override {
    EXPECT_EQ(mode, -1);
    // Writing `last` into the block lets a test see which block number a fetch returned.
    block[0] = static_cast<float>(last);
    return Log("ThistData_VB", last);
  }
  std::int32_t CallDo32_VB(std::int32_t c) override { return Log("CallDo32_VB", c); }
  std::int32_t ThistFree_VB() override { return Log("ThistFree_VB", 0); }

  // A call named in `missing` fails as a function the library lacks.
  std::int32_t Log(const std::string& name, std::int32_t result) {
    calls.push_back(name);
    // The name is pushed before throwing, so Count still includes a call that failed as missing.
    if (name == missing) throw FrontEndError(kFrontEndNoEntryPoint, "no " + name);
    return result;
  }
  struct ChannelCall {
    int channel;
    double volts, gain;
    int zeros, n;
  };
  std::vector<std::string> calls;
  std::vector<std::pair<double, double>> rates;
  std::vector<std::int32_t> blockSizes, commands;
  std::vector<ChannelCall> channels;
  std::deque<std::int32_t> script;
  // With an empty script, every status call answers -1.
  std::int32_t last = -1;
  std::int32_t initResult = 0;
  std::int32_t trigResult = 0;
  std::string missing;
};

struct FrontEndBench {
  Bench b{0};
  FakeFrontEnd lib;
  // Members are initialised in declaration order, so the fake and the bench exist before the
  // source and cycle take references to them.
  FrontEndSource source{lib, b.events, &b.hooks};
  AcquisitionCycle cycle{b.m, b.run, source, &b.hooks};

  long Count(const std::string& call) const {
    return std::count(lib.calls.begin(), lib.calls.end(), call);
  }
};

TEST(FrontEndPath, InitialisationOnceThenConfigurationAtEveryStart) {
  // Per the Count checks below, hardware 1 selects Init32 and hardware 0 selects Init32_8ch.
  for (long hardware : {0L, 1L}) {
    SCOPED_TRACE(hardware);
    FrontEndBench f;
    f.b.m.ProjectSetup.Analyzer.Hardware = hardware;
    f.b.m.ProjectSetup.Channels.FullScaleVolts[3] = 2.5;
    ASSERT_TRUE(f.cycle.Start());
    EXPECT_EQ(f.b.ui.statuses,
              (std::vector<std::string>{"Initializing Corvane", "Set Analysis Frequency:  1000",
                                        "Set Blocksize:  2048", "Set Full Scale Volt",
                                        "Set Trigger Voltage ", "Acquisition OK"}));
    EXPECT_EQ(f.Count(hardware == 1 ? "Init32" : "Init32_8ch"), 1);
    EXPECT_EQ(f.Count(hardware == 1 ? "Init32_8ch" : "Init32"), 0);
    EXPECT_EQ(f.lib.rates, (std::vector<std::pair<double, double>>{{1000, 2.56}}));
    // Each Start configures all eight channels, so a second Start brings the total to 16.
    ASSERT_EQ(f.lib.channels.size(), 8u);
    EXPECT_EQ(f.lib.channels[2].channel, 3);
    EXPECT_EQ(f.lib.channels[2].volts, 2.5);
    EXPECT_EQ(f.lib.channels[2].gain, 1.0);
    EXPECT_EQ(f.lib.channels[2].zeros, 0);
    EXPECT_EQ(f.lib.channels[2].n, 2048);
    EXPECT_FALSE(f.b.hooks.Busy());

    // The run is stopped and stepped, then marked as starting again, so that a second Start is
    // allowed.
    f.b.run.AcquisitionStopped();
    f.cycle.Step();
    f.b.run.AcquisitionStarting();
    f.b.ui.statuses.clear();
    ASSERT_TRUE(f.cycle.Start());
    // The status text is shown again, but the library is not initialised a second time.
    EXPECT_EQ(f.Count("Init32") + f.Count("Init32_8ch"), 1);  // not again
    EXPECT_EQ(f.b.ui.statuses.front(), "Initializing Corvane");
    EXPECT_EQ(f.lib.channels.size(), 16u);
  }
}

TEST(FrontEndPath, FailedInitialisationIsShownAndTriedAgain) {
  FrontEndBench f;
  f.lib.initResult = 5;
  EXPECT_FALSE(f.cycle.Start());
  EXPECT_EQ(f.b.ui.messages, std::vector<std::string>{"Unable to Initialize Corvane.\nVerify Power "
                                                      "and Data Connection.\n(status error =  5)"});
  // A failed init leaves Status at -1 and switches the analyzer off before any rate is set.
  EXPECT_EQ(f.source.Status, -1);
  EXPECT_EQ(f.b.hooks.switchedOff, 1);
  EXPECT_EQ(f.b.ui.statuses.back(), "Analyzer Off");
  EXPECT_EQ(f.b.m.Run().AcquisitionOn(), kFalse);
  EXPECT_EQ(f.Count("SetFrange_VB"), 0);

  f.lib.initResult = 0;
  f.b.run.AcquisitionStarting();
  EXPECT_TRUE(f.cycle.Start());
  // A second Init32_8ch proves that a failed initialisation is not remembered as done.
  EXPECT_EQ(f.Count("Init32_8ch"), 2);
}

TEST(FrontEndPath, TriggerFailureEndsTheStartSilently) {
  FrontEndBench f;
  f.lib.trigResult = 3;
  EXPECT_FALSE(f.cycle.Start());
  EXPECT_TRUE(f.b.ui.messages.empty());
  EXPECT_EQ(f.b.ui.statuses.back(), "Set Trigger Voltage ");
  EXPECT_EQ(f.b.m.Run().AcquisitionOn(), kFalse);
  EXPECT_EQ(f.b.hooks.switchedOff, 0);
  // A trigger failure is only logged as an event: no message is shown and nothing is switched off.
  EXPECT_EQ(f.b.events.log, std::vector<std::string>{"SetTrig_VB returned 3"});
}

TEST(FrontEndPath, MissingLibraryGivesTheInitialisationMessage) {
  Bench b(1);
  DlFrontEndLibrary lib("libcorv-missing.so");
  FrontEndSource source(lib, b.events, &b.hooks);
  AcquisitionCycle cycle(b.m, b.run, source, &b.hooks);
  EXPECT_FALSE(cycle.Start());
  // The missing shared library surfaces as status 53 in the same message as a failed init.
  EXPECT_EQ(b.ui.messages, std::vector<std::string>{"Unable to Initialize Corvane.\nVerify Power "
                                                    "and Data Connection.\n(status error =  53)"});
  EXPECT_EQ(b.ui.statuses.back(), "Analyzer Off");
  source.stop_THist(b.m);  // the main window's unload: nothing to stop, no failure
  EXPECT_EQ(b.events.log,
            std::vector<std::string>{"File not found: libcorv-missing.so (error 53)"});
}

TEST(FrontEndPath, BlocksAreTakenOncePerNumberAndNotWhilePaused) {
  FrontEndBench f;
  // Fifty averages keep the run from finishing by averaging during the eleven scripted answers.
  f.b.m.ProjectSetup.Analyzer.Averages = 50;
  // Wait: -1, then -1 with a second -1; then 0 (ready) and the extra call;
  // then blocks 1, 1 (same), 2, and 5 after a pause.
  f.lib.script = {-1, -1, 0, 0, 1, 1, 2, 3, 4, 5, 5};
  ASSERT_TRUE(f.cycle.Start());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.cycle.Step());  // start, wait, ready
  EXPECT_EQ(f.Count("StartThist_VB"), 1);
  EXPECT_EQ(f.Count("ThistData_VB"), 0);
  EXPECT_EQ(f.source.LastBlock, 0);
  f.cycle.Step();  // 1
  f.cycle.Step();  // 1 again
  f.cycle.Step();  // 2
  // Two blocks are counted: the repeated 1 is not fetched again.
  EXPECT_EQ(f.b.m.Run().AvgCount(), 2);
  f.b.run.TogglePause(false);
  f.cycle.Step();  // 3: not fetched
  f.cycle.Step();  // 4: not fetched
  // While paused, blocks 3 and 4 are consumed by status calls but never fetched.
  EXPECT_EQ(f.Count("ThistData_VB"), 2);
  f.b.run.TogglePause(false);
  f.cycle.Step();  // 5: the newest
  EXPECT_EQ(f.Count("ThistData_VB"), 3);
  EXPECT_EQ(f.source.LastBlock, 5);
  // Only block 5 is fetched after the pause, which brings the count from 2 to 3.
  EXPECT_EQ(f.b.m.Run().AvgCount(), 3);

  f.b.run.AcquisitionStopped();
  f.cycle.Step();
  // On stop, the last three calls are a status call, CallDo32_VB, then ThistFree_VB.
  const std::vector<std::string> tail(f.lib.calls.end() - 3, f.lib.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"ThistStatus_VB", "CallDo32_VB", "ThistFree_VB"}));
  EXPECT_EQ(f.lib.commands.back(), -1);
  EXPECT_EQ(f.b.ui.statuses.back(), "Analyzer Off");
}

TEST(FrontEndPath, WaitFetchesAndDropsBlocksReportedBeforeTheStart) {
  FrontEndBench f;
  f.lib.script = {-1, 3, 0, 0};
  ASSERT_TRUE(f.cycle.Start());
  f.cycle.Step();  // StartThist
  f.cycle.Step();  // -1, then 3: fetched and dropped
  EXPECT_EQ(f.Count("ThistData_VB"), 1);
  // Block 3 is reported before ready, so it is fetched but not averaged.
  EXPECT_EQ(f.b.m.Run().AvgCount(), 0);
}

// A library that lacks a function of the time history: the acquisition
// ends with a message instead of the error escaping the cycle, and the
// time history is still stopped once.
TEST(FrontEndPath, MissingFunctionWhileAcquiringStopsWithAMessage) {
  // Each named function is made missing only after a successful Start, so the failure happens
  // mid-acquisition.
  for (const std::string call : {"StartThist_VB", "ThistStatus_VB", "ThistData_VB"}) {
    SCOPED_TRACE(call);
    FrontEndBench f;
    f.lib.script = {0, 0, 1, 2, 3};
    ASSERT_TRUE(f.cycle.Start());
    f.lib.missing = call;
    // The loop stops once acquisition is off, with five steps as the limit.
    for (int i = 0; i < 5 && f.b.m.Run().AcquisitionOn(); ++i) EXPECT_NO_THROW(f.cycle.Step());
    EXPECT_EQ(f.b.ui.messages, std::vector<std::string>{"Unable to Read Corvane,  Error = 453"});
    EXPECT_EQ(f.b.events.stopped, std::vector<std::string>{"no " + call});
    EXPECT_EQ(f.b.m.Run().AcquisitionOn(), kFalse);
    f.lib.missing.clear();
    // The missing entry is cleared first, so this step shows that no further error or extra free
    // follows.
    EXPECT_FALSE(f.cycle.Step());
    EXPECT_EQ(f.Count("ThistFree_VB"), 1);
    EXPECT_EQ(f.b.ui.statuses.back(), "Analyzer Off");
  }
}

}  // namespace
}  // namespace orvella
