/*
 * Tests for the machine description parser and for Rotorsim. Each description is JSON read by
 * ParseMachine into a MachineSpec and written back by MachineToJson; unset keys take defaults, and
 * out-of-range values throw std::invalid_argument. A Rotorsim built from that spec answers
 * Response1x with each sensor's complex 1x reading and fills raw blocks through NextBlock. Bench
 * feeds those blocks through an AcquisitionCycle under the default project set-up, so the cycle's
 * RPM, amplitude and phase can be checked against what the simulator says it produced.
 */
#include "sim/Rotorsim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "acquisition/core/AcquisitionCycle.h"
#include "model/Project.h"
#include "model/Units.h"

namespace orvella::sim {
namespace {

// The description given as the example of the format.
const char* const kExample = R"({
  "rpm": 1800.0, "rpm_jitter": 0.0, "seed": 1,
  "tach": {"pulses_per_rev": 1, "pulse_volts": -5.0, "width_rev": 0.05, "edge_samples": 6, "noise_volts": 0.0},
  "sensors": [
    {"channel": 2, "initial": [0.5, 60.0], "influence": [[0.01, 120.0], [0.004, 300.0]],
     "runout": [0.0, 0.0], "second": [0.0, 0.0], "dc_volts": 0.0, "noise": 0.0, "eu_per_volt": 10.0}
  ],
  "weights": [[[10.0, 0.0]], []]
})";

// Turns an amplitude and angle in degrees into a complex number; 6.283…/360 converts degrees to
// radians, so {0.5, 60} gives 0.25 + 0.433i.
std::complex<double> C(Vec v) {
  return std::polar(v.amp, v.deg * 6.283185307179586 / 360);
}

TEST(ParseMachine, ReadsTheDescriptionAndItsDefaults) {
  const MachineSpec machineDesc = ParseMachine(kExample);
  EXPECT_EQ(machineDesc.rpm, 1800);
  EXPECT_EQ(machineDesc.tach.edgeSamples, 6);
  ASSERT_EQ(machineDesc.sensors.size(), 1u);
  EXPECT_EQ(machineDesc.sensors[0].channel, 2);
  EXPECT_EQ(machineDesc.sensors[0].initial.deg, 60);
  ASSERT_EQ(machineDesc.sensors[0].influence.size(), 2u);
  EXPECT_EQ(machineDesc.sensors[0].influence[1].amp, 0.004);
  EXPECT_EQ(machineDesc.sensors[0].euPerVolt, 10);
  ASSERT_EQ(machineDesc.weights.size(), 2u);
  EXPECT_EQ(machineDesc.weights[0].size(), 1u);
  EXPECT_TRUE(machineDesc.weights[1].empty());
  // Round trip through the writer.
  const MachineSpec again = ParseMachine(MachineToJson(machineDesc));
  EXPECT_EQ(again.sensors[0].influence[0].deg, 120);
  EXPECT_EQ(again.weights[0][0].amp, 10);

  // Only one sensor with one influence entry is given, so everything else comes from the defaults.
  const MachineSpec bare = ParseMachine(R"({"sensors": [{"channel": 3, "influence": [[1, 0]]}]})");
  EXPECT_EQ(bare.rpm, 1800);
  EXPECT_EQ(bare.tach.pulseVolts, -5);
  EXPECT_EQ(bare.tach.widthRev, 0.05);
  EXPECT_EQ(bare.sensors[0].euPerVolt, 0);  // taken from the project
  // The single empty plane matches the sensor's single influence entry.
  EXPECT_EQ(bare.weights.size(), 1u);       // one plane, nothing installed
}

TEST(ParseMachine, RefusesMalformedDescriptions) {
  // Each text breaks one rule: a whole-number pulse count above zero, a tach width under one turn,
  // a non-zero pulse voltage, a channel in range, two numbers per vector, noise not negative, at
  // most seven influence entries.
  const char* const bad[] = {
      "{",
      "[]",
      R"({"rpm": 0})",
      R"({"rpm": "fast"})",
      R"({"rpm_jitter": -1})",
      R"({"tach": {"pulses_per_rev": 0}})",
      R"({"tach": {"pulses_per_rev": 1.5}})",
      R"({"tach": {"width_rev": 1.0}})",
      R"({"tach": {"pulse_volts": 0}})",
      R"({"sensors": [{"channel": 9}]})",
      R"({"sensors": [{"initial": [1, 0]}]})",
      R"({"sensors": [{"channel": 2, "initial": [1, 2, 3]}]})",
      R"({"sensors": [{"channel": 2, "noise": -0.1}]})",
      R"({"sensors": [{"channel": 2, "influence": [[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0]]}]})",
      R"({"weights": [[[1]]]})",
  };
  // Streaming the text names the description that failed to throw.
  for (const char* text : bad) EXPECT_THROW(ParseMachine(text), std::invalid_argument) << text;
}

TEST(Rotorsim, ResponseIsTheComplexSumOfUnbalanceAndWeights) {
  Rotorsim sim(ParseMachine(kExample), AnalyserSetup{});
  // 0.5 @ 60 + 0.01 @ 120 x 10 @ 0.
  auto expected = C({0.5, 60}) + C({0.01, 120}) * C({10, 0});
  auto got = C(sim.Response1x(0));
  EXPECT_NEAR(std::abs(got - expected), 0, 1e-12);

  // Planes are numbered from 1, so plane 2 uses influence[1], 0.004 @ 300; two weights on one
  // plane add as complex masses.
  sim.InstallWeight(2, 20, 90);
  sim.InstallWeight(2, 5, 180);  // two weights on one plane
  expected += C({0.004, 300}) * (C({20, 90}) + C({5, 180}));
  EXPECT_NEAR(std::abs(C(sim.Response1x(0)) - expected), 0, 1e-12);

  // Removes weight 0 of plane 1; the second call finds nothing there and plane 5 does not exist,
  // so both return false.
  EXPECT_TRUE(sim.RemoveWeight(1, 0));
  EXPECT_FALSE(sim.RemoveWeight(1, 0));
  EXPECT_FALSE(sim.RemoveWeight(5, 0));
  expected -= C({0.01, 120}) * C({10, 0});
  EXPECT_NEAR(std::abs(C(sim.Response1x(0)) - expected), 0, 1e-12);
  // Clears plane 2, leaving only the initial unbalance.
  sim.RemoveWeights(2);
  EXPECT_NEAR(std::abs(C(sim.Response1x(0)) - C({0.5, 60})), 0, 1e-12);
  // Plane 8 is outside the planes the machine has.
  EXPECT_THROW(sim.InstallWeight(8, 1, 0), std::invalid_argument);
}

TEST(Rotorsim, SameSeedSameBlocksAndNoiseOfTheGivenRms) {
  MachineSpec machineDesc =
      ParseMachine(R"({"sensors": [{"channel": 2, "noise": 0.2, "eu_per_volt": 2}],
                                      "rpm_jitter": 5, "seed": 42})");
  Rotorsim a(machineDesc, AnalyserSetup{});
  Rotorsim b(machineDesc, AnalyserSetup{});
  // BlockValues sizes each buffer to a whole block, and equal seeds must give equal values even
  // with rpm jitter.
  std::vector<float> x(a.BlockValues()), y(b.BlockValues());
  for (int i = 0; i < 3; ++i) {
    a.NextBlock(x);
    b.NextBlock(y);
    EXPECT_EQ(x, y);
  }
  double sum2 = 0;
  // A block holds 2048 samples per channel, one channel after another, so channel 2 starts at
  // 2048; with no initial vector it carries only noise: 0.2 units / 2 units per volt = 0.1 V RMS.
  for (int k = 0; k < 2048; ++k) sum2 += x[2048 + k] * x[2048 + k];
  EXPECT_NEAR(std::sqrt(sum2 / 2048), 0.1, 0.01);                   // 0.2 units at 2 units per volt
  for (int k = 0; k < 2048; ++k) EXPECT_EQ(x[2 * 2048 + k], 0.0f);  // channel 3 is silent

  // A span shorter than a block gets the block's first values, and the
  // machine moves on by a whole block.
  std::vector<float> head(3 * 2048 / 2);
  // 3072 values are channel 1 and half of channel 2; the machine still advances a whole block, so
  // the next full blocks of a and b stay equal.
  a.NextBlock(head);
  b.NextBlock(y);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), y.begin()));
  a.NextBlock(x);
  b.NextBlock(y);
  EXPECT_EQ(x, y);
}

// The simulated machine wired to the default project's set-up (tach on
// channel 1 falling through -1 V, Hanning) with acceleration channels 2..
struct Bench {
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{0, 0}};
  Project m{ui, files, clock, "/nonexistent"};
  RunState run;

  // Sets channels 2 to 1 + sensors as acceleration at 10 units per volt, with no integration and 5
  // V full scale, before the derived factors are computed from them; the run is attached and
  // switched on last.
  explicit Bench(int sensors) {
    SetProjectDefaults(m);
    auto& c = m.ProjectSetup.Channels;
    for (int ch = 2; ch <= 1 + sensors; ++ch) {
      c.ChannelType[ch] = kAcceleration;
      c.EUPerVolt[ch] = 10;
      c.Integration[ch] = 0;
      c.FullScaleVolts[ch] = 5;
    }
    CheckOneTach(m);
    UpdateDerivedFactors(m);
    m.AttachRunState(&run);
    run.Switch(true);
  }

  // Runs blocks from the machine through the cycle.
  void Acquire(Rotorsim& sim, int blocks) {
    // The source always returns true, so the cycle never sees the end of its input.
    CallbackBlockSource source([&sim](std::span<float> raw) {
      sim.NextBlock(raw);
      return true;
    });
    AcquisitionCycle cycle(m, run, source);
    // Start must succeed before any Step.
    ASSERT_TRUE(cycle.Start());
    for (int b = 0; b < blocks; ++b) ASSERT_TRUE(cycle.Step());
  }
};

TEST(Rotorsim, TheCycleReportsTheMachinesSpeedAndPhase) {
  struct Case {
    const char* name;
    const char* machine;
    double rpm;
    double rpmTolerance = 1e-4;  // relative
  };
  const Case cases[] = {
      {"default tach", R"({"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60]}]})", 1800},
      {"slow, step edges", R"({"rpm": 750, "tach": {"edge_samples": 0},
         "sensors": [{"channel": 2, "initial": [0.5, 200]}]})",
       750, 1e-3},  // crossings of a step fall on the sample grid
      {"fast, long edges", R"({"rpm": 3550, "tach": {"edge_samples": 12, "width_rev": 0.4},
         "sensors": [{"channel": 2, "initial": [0.5, 330]}]})",
       3550},
      {"2x, offset and runout", R"({"rpm": 2400,
         "sensors": [{"channel": 2, "initial": [0.4, 10], "runout": [0.1, 10],
                      "second": [0.3, 45], "dc_volts": 0.02}]})",
       2400},
      {"two pulses per revolution", R"({"rpm": 1500, "tach": {"pulses_per_rev": 2},
         "sensors": [{"channel": 2, "initial": [0.5, 0]}]})",
       1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(1);
    auto machineDesc = ParseMachine(c.machine);
    // The project's tach pulse count follows the description, or the cycle would compute the wrong
    // speed.
    bench.m.ProjectSetup.Channels.PulsesPerRev[1] =
        static_cast<Single>(machineDesc.tach.pulsesPerRev);
    Rotorsim sim(machineDesc, AnalyserSetupOf(bench.m));
    bench.Acquire(sim, 5);
    const auto& r = bench.m.RunData.Results[0];
    EXPECT_NEAR(r.RPM, c.rpm, c.rpm * c.rpmTolerance);
    // With two pulses per turn there is no once-per-turn reference, so only the RPM is checked.
    if (machineDesc.tach.pulsesPerRev != 1) continue;  // the pulse train has no 1x phase
    const Vec expected = sim.Response1x(0);
    // Acceleration without integration reads RMS.
    EXPECT_NEAR(r.Amp1x[2], expected.amp / std::sqrt(2.0), expected.amp * 0.01);
    // remainder wraps the difference into ±180°, so 359.6 against 0.2 counts as 0.6° apart.
    EXPECT_NEAR(std::remainder(r.Phase1x[2] - expected.deg, 360.0), 0, 1.0);
  }
}

TEST(Rotorsim, RisingTriggerOnAPositivePulse) {
  Bench bench(1);
  // A positive pulse needs a rising trigger at a positive level; the default falls through -1 V.
  bench.m.ProjectSetup.Channels.TriggerSlope[1] = 1;
  bench.m.ProjectSetup.Channels.TriggerVolts[1] = 1;
  Rotorsim sim(ParseMachine(R"({"tach": {"pulse_volts": 5},
                                "sensors": [{"channel": 2, "initial": [0.5, 123]}]})"),
               AnalyserSetupOf(bench.m));
  bench.Acquire(sim, 3);
  EXPECT_NEAR(bench.m.RunData.Results[0].RPM, 1800, 0.2);
  EXPECT_NEAR(bench.m.RunData.Results[0].Phase1x[2], 123, 1.0);
}

TEST(Rotorsim, WeightsChangedWhileRunningShowInTheNextBlocks) {
  Bench bench(2);
  // One average per result, so the reported values come from the latest block alone.
  bench.m.ProjectSetup.Analyzer.Averages = 1;
  Rotorsim sim(ParseMachine(R"({"sensors": [
      {"channel": 2, "initial": [0.5, 60], "influence": [[0.01, 120]]},
      {"channel": 3, "initial": [0.2, 300], "influence": [[0.02, 10]]}]})"),
               AnalyserSetupOf(bench.m));
  bench.Acquire(sim, 2);
  // 30 @ 45 on plane 1 adds 0.01 @ 120 × 30 @ 45 = 0.3 @ 165 to channel 2 and 0.6 @ 55 to channel
  // 3.
  sim.InstallWeight(1, 30, 45);
  bench.Acquire(sim, 2);
  for (std::size_t s = 0; s < 2; ++s) {
    // Sensor index s reads on channel s + 2, since channel 1 is the tach.
    const int ch = static_cast<int>(s) + 2;
    const Vec expected = sim.Response1x(s);
    const auto& r = bench.m.RunData.Results[0];
    EXPECT_NEAR(r.Amp1x[ch], expected.amp / std::sqrt(2.0), expected.amp * 0.01) << ch;
    EXPECT_NEAR(std::remainder(r.Phase1x[ch] - expected.deg, 360.0), 0, 1.0) << ch;
  }
}

}  // namespace
}  // namespace orvella::sim
