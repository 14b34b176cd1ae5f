// One whole acquisition per hardware row: switch on, acquire until the
// average is full, switch off, faster than real time, through the real
// simulated libraries (libcorv.so by dlopen, acqlink with a stepping clock)
// with the simulated machine on their inputs.
#include <cmath>

#include "sim/corv/corv.h"
#include "tests/hardware/HardwareFixture.h"

namespace orvella {
namespace {

using testing::Bench;

TEST(AcquireAllHardware, EachHardwareFillsTheAverageAndSwitchesOff) {
  for (long hardware = 0; hardware <= 6; ++hardware) {
    SCOPED_TRACE(hardware);
    Bench b(hardware);
    auto& a = b.m.ProjectSetup.Analyzer;
    a.FFTWindow = 1;
    UpdateDerivedFactors(b.m);
    sim::MachineFeed machine(sim::DemoMachine(), sim::AnalyserSetupOf(b.m));
    b.env->feed = [&](double rate, int scans, std::span<float> block) {
      machine.NextBlock(rate, scans, block);
    };
    b.Configure({Bench::DeviceFor(hardware)});
    b.selector.name = "Rig";

    DlFrontEndLibrary corv;
    if (HardwarePaths::IsFrontEnd(hardware)) {
      // Every status call reports a new block; the demo machine feeds it.
      auto speed = reinterpret_cast<void (*)(double)>(corv.Symbol("CorvSim_SetSpeed"));
      speed(0);
      auto feed = reinterpret_cast<void (*)(CorvSimFeed, void*)>(corv.Symbol("CorvSim_SetFeed"));
      feed(
          [](void* user, double rate, std::int32_t n, float* block) {
            static_cast<sim::MachineFeed*>(user)->NextBlock(
                rate, n, std::span<float>(block, static_cast<std::size_t>(8 * n)));
          },
          &machine);
    }
    FrontEndSource frontEnd(corv, b.events, &b.hooks);
    HardwarePaths paths(frontEnd, *b.path);
    AcquisitionCycle cycle(b.m, b.run, paths, &b.hooks);
    ASSERT_TRUE(cycle.Start()) << (b.ui.messages.empty() ? "" : b.ui.messages.back());
    int steps = 0;
    while (b.m.Run().AvgCount() < a.Averages && steps++ < 1000) ASSERT_TRUE(cycle.Step());
    EXPECT_EQ(b.m.Run().AvgCount(), a.Averages);
    EXPECT_EQ(b.ui.statuses.back(), "Average  5 /  5");
    const auto& r = b.m.RunData.Results[0];
    EXPECT_NEAR(r.RPM, 1800, 1);
    // The demo machine: 0.5 g peak at 60 degrees on channel 2, shown as RMS.
    EXPECT_NEAR(r.Amp1x[2], 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(r.Phase1x[2], 60, 2);
    b.run.AcquisitionStopped();
    EXPECT_FALSE(cycle.Step());
    EXPECT_EQ(b.ui.statuses.back(), "Analyzer Off");
    if (!HardwarePaths::IsFrontEnd(hardware)) {
      EXPECT_EQ(b.path->OpenSet()->ArmIndicator(), 0);
    }
    if (HardwarePaths::IsFrontEnd(hardware)) {
      auto feed = reinterpret_cast<void (*)(CorvSimFeed, void*)>(corv.Symbol("CorvSim_SetFeed"));
      feed(nullptr, nullptr);
    }
  }
}

}  // namespace
}  // namespace orvella
