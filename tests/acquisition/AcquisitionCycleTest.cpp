/*
 * These tests drive AcquisitionCycle block by block through a Harness, whose CallbackBlockSource
 * hands over one queued block per Step. Each test checks what the cycle leaves in the Project:
 * spectrum and waveform tables, run results and stamps, the average ring, status text, messages
 * and hook counts. Blocks come from MakeBlock at 2560 samples per second and 2048 samples, so
 * lines are 1.25 Hz apart and 800 are kept. Channel 1 carries the tach and the sensors start at
 * channel 2. Set-up changes go through TestModel::Refresh before the next block is taken.
 */
#include "acquisition/core/AcquisitionCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <limits>
#include <random>

#include "tests/acquisition/Signals.h"
#include "tests/support/RecordingAcquisitionHooks.h"

namespace orvella {
namespace {

using testing::MakeBlock;
using testing::TestModel;
using testing::Tone;

constexpr double kFs = 2560;
constexpr int kN = 2048;
constexpr double kLine100Rpm = 7500;  // 125 Hz: line 100 of 1.25 Hz

// Feeds queued blocks, one per Step.
struct Harness {
  // Members initialise in declaration order, so the queue and the source exist before cycle binds
  // to them.
  TestModel t;
  std::deque<std::vector<float>> queue;
  CallbackBlockSource source{[this](std::span<float> raw) {
    // An empty queue means no block is ready yet, and Step still succeeds.
    if (queue.empty()) return false;
    // The whole queued block is copied, so it must be no longer than the cycle's raw buffer.
    std::copy(queue.front().begin(), queue.front().end(), raw.begin());
    queue.pop_front();
    return true;
  }};
  test::RecordingAcquisitionHooks hooks;
  AcquisitionCycle cycle{t.m, t.run, source, &hooks};

  explicit Harness(std::vector<int> types = {kAcceleration}) : t(std::move(types)) {}
  Project& m() { return t.m; }
  // Starts the cycle and takes every given block.
  void Run(const std::vector<std::vector<float>>& blocks) {
    // Start is called only on the first Run, so later Runs continue the same acquisition without
    // resetting the averages.
    if (!cycle.Running()) {
      ASSERT_TRUE(cycle.Start());
    }
    for (const auto& b : blocks) {
      queue.push_back(b);
      // One Step per block, so each block is processed before the next one is queued.
      ASSERT_TRUE(cycle.Step());
    }
  }
  const RunResult& Result(int slot = 0) { return m().RunData.Results[slot]; }
};

TEST(ProcessBlock, OneVoltSineOnLine100) {
  Harness h;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 1, .lagDeg = 40}})});
  const auto& m = h.m();
  ASSERT_EQ(m.SpectrumBlock.rows(), 800u);
  ASSERT_EQ(m.LiveWave.rows(), 2048u);
  EXPECT_NEAR(m.SpectrumBlock.at(101, 2), 0.70711, 1e-4);  // row k holds line k-1
  EXPECT_NEAR(m.SpectrumBlock.at(100, 2), 0, 1e-4);
  EXPECT_NEAR(m.SpectrumBlock.at(102, 2), 0, 1e-4);
  EXPECT_NEAR(h.Result().Overall[2], 0.70711, 2e-3);
  EXPECT_NEAR(h.cycle.BlockRPM(), kLine100Rpm, 0.05);
  EXPECT_EQ(h.cycle.Line1x(), 100);
  EXPECT_NEAR(h.Result().Amp1x[2], 0.70711, 1e-4);
  EXPECT_NEAR(h.Result().Phase1x[2], 40, 0.3);
  EXPECT_NEAR(h.Result().RPM, kLine100Rpm, 0.05);
  // With one block, the stamp and the run's average speed both equal the block's own speed.
  EXPECT_EQ(m.RunData.Stamps[0].RPM, h.Result().RPM);
  EXPECT_EQ(m.Run().AvgRPM(), h.Result().RPM);
}

TEST(ProcessBlock, PhaseIsTheLagBehindTheTachAtAnyStartAngle) {
  // The tach crossing lies between samples; the phase must not depend on
  // where the block starts or where the crossing falls on the sample grid.
  for (double lag : {0.0, 45.0, 135.0, 200.0, 359.0}) {
    for (double start : {0.0, 7.3, 100.0, 251.9}) {
      Harness h;
      h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .lagDeg = lag}}, start)});
      double phase = h.Result().Phase1x[2];
      // Bring the phase within 180 degrees of the lag, so that 359 against 0.2 compares as a 0.8
      // degree difference.
      if (phase - lag > 180) phase -= 360;
      if (lag - phase > 180) phase += 360;
      EXPECT_NEAR(phase, lag, 0.3) << "lag " << lag << " start " << start;
    }
  }
}

TEST(ProcessBlock, OverallByTypeAndIntegration) {
  struct Case {
    int type, integration;
    double expected;
  };
  // 1 V peak at 125 Hz, 1 unit per volt, mils / ips / g (gravity 386).
  const double velocityPeak = 386 / (testing::kTestTwoPi * 125);
  const Case cases[] = {
      {kAcceleration, 0, 1 / std::sqrt(2.0)},  // RMS from the waveform
      {kAcceleration, 1, velocityPeak},        // spectral, ips peak
      {kVelocity, 0, 1.0},                     // peak from the waveform
      {kDisplacement, 0, 2.0},                 // peak to peak
      {kDisplacement, 1, 2.0},
      {kDisplacement, 2, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " integration " << c.integration);
    Harness h({c.type});
    // Integration is set on channel 2 and then refreshed, so the cycle sees it at Start.
    h.m().ProjectSetup.Channels.Integration[2] = static_cast<Integer>(c.integration);
    h.t.Refresh();
    h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}})});
    EXPECT_NEAR(h.Result().Overall[2], c.expected, c.expected * 2e-3);
  }
}

TEST(ProcessBlock, HanningHalfWayBetweenLinesGives1178TimesTheLine) {
  struct Case {
    double lineOffset, factor;
  };
  for (const Case c : {Case{0.0, 1.0}, Case{0.5, 1.178}}) {
    Harness h;
    h.m().ProjectSetup.Analyzer.FFTWindow = 1;
    h.t.Refresh();
    const double rpm = (100 + c.lineOffset) * 1.25 * 60;
    h.Run({MakeBlock(kN, kFs, rpm, {{.channel = 2}})});
    const int line = h.cycle.Line1x();
    // Halfway between lines, either neighbouring line may be picked as the 1x.
    ASSERT_TRUE(line == 100 || line == 101);
    const double lineValue = h.m().SpectrumBlock.at(line + 1, 2);
    // Off the line, Hanning loses about 15 % of the amplitude; the 1x corrects it by the inverse,
    // 1.178.
    EXPECT_NEAR(h.Result().Amp1x[2] / lineValue, c.factor, 2e-3) << c.lineOffset;
    // On the line the Hanning line value is the RMS amplitude itself.
    if (c.lineOffset == 0) {
      EXPECT_NEAR(lineValue, 0.70711, 1e-3);
    }
  }
}

TEST(ProcessBlock, ScallopCorrectionUsesTheBlocksOwnSpeed) {
  // The average speed lies between the two blocks' speeds, far from the
  // line the second block's speed chose; the correction stays within 1.178.
  Harness h;
  h.m().ProjectSetup.Analyzer.FFTWindow = 1;
  h.m().ProjectSetup.Analyzer.Averages = 2;
  h.t.Refresh();
  h.Run({MakeBlock(kN, kFs, 100 * 75.0, {{.channel = 2}}),
         MakeBlock(kN, kFs, 140 * 75.0, {{.channel = 2}})});
  EXPECT_NEAR(h.Result().RPM, 120 * 75.0, 0.1);
  EXPECT_EQ(h.cycle.Line1x(), 140);
  EXPECT_NEAR(h.cycle.Rings().Amp1x[2][2], 0.70711, 1e-3);
}

// 750 rpm is 12.5 Hz. A 0.8 s block then holds ten turns, and the -70.3 start puts the crossings
// off the sample grid.
TEST(ProcessBlock, TachSpeedOf750RpmFromTenCrossings) {
  Harness h(std::vector<int>{});
  h.Run({MakeBlock(kN, kFs, 750, {}, -70.3)});
  EXPECT_NEAR(h.cycle.BlockRPM(), 750, 0.01);
  EXPECT_EQ(h.cycle.Line1x(), 10);  // 12.5 Hz
}

TEST(ProcessBlock, IntegrationAddsPhaseAndWraps) {
  struct Case {
    int integration;
    double lag, expected;
  };
  // Each integration adds 90 degrees modulo 360, so 300 + 90 wraps to 30.
  const Case cases[] = {
      {0, 300, 300},
      {1, 300, 30},   // 300 + 90
      {2, 300, 120},  // 300 + 180
      {1, 10, 100},
  };
  for (const auto& c : cases) {
    Harness h;
    h.m().ProjectSetup.Channels.Integration[2] = static_cast<Integer>(c.integration);
    h.t.Refresh();
    h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .lagDeg = c.lag}})});
    EXPECT_NEAR(h.Result().Phase1x[2], c.expected, 0.3) << c.integration << " " << c.lag;
  }
}

TEST(ProcessBlock, OneXAtOrBelowTheDoubleIntegrationCutoffIsZero) {
  // CutoffDouble 15 Hz is line 12; 1x on lines 12 and 10, and 13 above it.
  struct Case {
    int line;
    bool zero;
  };
  for (const Case c : {Case{10, true}, Case{12, true}, Case{13, false}}) {
    Harness h;
    h.m().ProjectSetup.Channels.Integration[2] = 2;
    h.t.Refresh();
    h.Run({MakeBlock(kN, kFs, c.line * 75.0, {{.channel = 2, .lagDeg = 77}})});
    ASSERT_EQ(h.cycle.Line1x(), c.line);
    if (c.zero) {
      EXPECT_EQ(h.Result().Amp1x[2], 0);
      EXPECT_EQ(h.Result().Phase1x[2], 0);
      for (int row = 1; row <= 12; ++row) EXPECT_EQ(h.m().SpectrumBlock.at(row, 2), 0);
    } else {
      EXPECT_GT(h.Result().Amp1x[2], 0);
      EXPECT_NEAR(h.Result().Phase1x[2], 77 + 180, 0.5);
    }
  }
}

TEST(ProcessBlock, OffsetDoesNotLeakIntoLowLines) {
  // A 0.5 V sensor offset with no vibration, Hanning, double integration
  // from line 1: every line and the overall stay at zero.
  Harness h;
  auto& a = h.m().ProjectSetup.Analyzer;
  a.FFTWindow = 1;
  a.CutoffDouble = 0;
  h.t.Refresh();
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0, .dc = 0.5}})});
  for (int row = 1; row <= 10; ++row) EXPECT_NEAR(h.m().SpectrumBlock.at(row, 2), 0, 1e-6);
  EXPECT_NEAR(h.Result().Overall[2], 0, 1e-4);
  // The waveform is shown without its mean.
  EXPECT_NEAR(h.m().LiveWave.at(1, 2), 0, 1e-6);
}

TEST(ProcessBlock, ExtremesOfARisingBlock) {
  // A block that only rises: the minimum must come down from full scale.
  Harness h({kDisplacement});
  auto block = MakeBlock(kN, kFs, kLine100Rpm, {});
  // Channel 2 occupies samples kN to 2·kN − 1. Here it rises linearly from -1 to +1, which is 2
  // peak to peak.
  for (int k = 0; k < kN; ++k)
    block[static_cast<std::size_t>(kN + k)] = -1.0f + 2.0f * k / (kN - 1);
  h.Run({block});
  EXPECT_NEAR(h.Result().Overall[2], 2.0, 1e-5);
}

TEST(ProcessBlock, NoTachMeansNoSpeedAndNo1x) {
  Harness h;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}}, 0, /*withTach=*/false)});
  EXPECT_EQ(h.cycle.BlockRPM(), 0);
  EXPECT_EQ(h.cycle.Line1x(), 0);
  EXPECT_EQ(h.Result().RPM, 0);
  EXPECT_EQ(h.Result().Amp1x[2], 0);
  EXPECT_EQ(h.Result().Phase1x[2], 0);
  EXPECT_NEAR(h.Result().Overall[2], 0.70711, 2e-3);  // the waveform is still measured
}

TEST(ProcessBlock, OneXAboveTheProcessedBandIsLineZero) {
  Harness h;
  h.Run({MakeBlock(kN, kFs, 850 * 75.0, {{.channel = 2}})});  // line 850 of 800
  EXPECT_GT(h.cycle.BlockRPM(), 0);
  EXPECT_EQ(h.cycle.Line1x(), 0);
  EXPECT_EQ(h.Result().Amp1x[2], 0);
}

// The spectrum lines and the spectral overall against their definition,
// computed here in double precision from the windowed block: a 1x between
// lines with an offset, a 2x and noise, for every window and integration.
TEST(ProcessBlock, SpectrumMatchesItsDefinitionForEveryWindowAndIntegration) {
  // Twiddle k holds e^(−2πik/N). Index (i·k) mod N gives the factor of line i at sample k without
  // a new exponential.
  std::vector<std::complex<double>> twiddle(kN);
  for (int k = 0; k < kN; ++k) twiddle[k] = std::polar(1.0, -testing::kTestTwoPi * k / kN);
  auto block = MakeBlock(kN, kFs, kLine100Rpm,
                         {{.channel = 2, .volts = 0.8, .dc = 0.4},
                          {.channel = 3, .volts = 0.5, .lagDeg = 10},
                          {.channel = 4, .volts = 0.3, .harmonic = 2}});
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0, 0.02f);
  // Seeded noise is added to every sensor channel, starting after the tach's first kN samples.
  for (std::size_t k = kN; k < block.size(); ++k) block[k] += noise(random);
  for (int window = 0; window <= 3; ++window) {
    SCOPED_TRACE(::testing::Message() << "window " << window);
    Harness h({kAcceleration, kAcceleration, kAcceleration});
    auto& a = h.m().ProjectSetup.Analyzer;
    a.FFTWindow = static_cast<Integer>(window);
    // Channels 2, 3 and 4 get integration 0, 1 and 2, so each window covers all three.
    for (int c = 2; c <= 4; ++c) h.m().ProjectSetup.Channels.Integration[c] = Integer(c - 2);
    h.t.Refresh();
    h.Run({block});
    const auto w = MakeWindow(window, kN, FlatTopCoeffs);
    const double df = kFs / kN;
    for (int c = 2; c <= 4; ++c) {
      SCOPED_TRACE(::testing::Message() << "channel " << c);
      const int integration = c - 2;
      const float* x = block.data() + (c - 1) * kN;
      double mean = 0;
      for (int k = 0; k < kN; ++k) mean += x[k];
      mean /= kN;
      const double cutoff = integration == 0   ? a.CutoffNone
                            : integration == 1 ? a.CutoffSingle
                                               : a.CutoffDouble;
      // Lines below the cutoff line are expected at zero, as the cycle clears them.
      const int kmin = CutoffLine(cutoff, a.AnalysisRate, 800);
      std::vector<double> expected(800, 0.0);
      double s2 = 0, peak = 0;
      for (int i = kmin; i < 800; ++i) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kN; ++k) sum += (x[k] - mean) * w[k] * twiddle[(i * k) % kN];
        // √2 times the magnitude, divided by N and scaled by the channel's spectrum scale. Each
        // integration then divides by the line frequency once.
        double amp = std::sqrt(2 * std::norm(sum)) / kN * h.m().ChannelSpecScale[c];
        if (integration > 0) amp /= std::pow(i * df, integration);
        expected[i] = amp;
        s2 += amp * amp;
        peak = std::max(peak, amp);
      }
      double worst = 0;
      for (int i = 0; i < 800; ++i)
        worst = std::max(worst, std::fabs(h.m().SpectrumBlock.at(i + 1, c) - expected[i]));
      // The tolerance is relative to the largest line, so empty lines are held to the same bound.
      EXPECT_LT(worst, 1e-5 * peak);
      if (integration > 0) {
        // The spectral overall is the root of the summed squares, divided by the window's
        // equivalent noise bandwidth.
        const double overall = std::sqrt(s2 / h.m().WindowENBW);
        EXPECT_NEAR(h.Result().Overall[c], overall, 1e-5 * overall);
      }
    }
    // The offset leaves the 1x phase where it was.
    double phase = h.Result().Phase1x[2];
    if (phase > 180) phase -= 360;
    EXPECT_NEAR(phase, 0, 0.3);
  }
}

// The per-line gains are made for a set-up; a change while acquiring (no new
// Start) must reach the next block as if the cycle had started with it.
TEST(ProcessBlock, SetupChangesWhileAcquiringReachTheNextBlock) {
  const auto block =
      MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0.6}, {.channel = 3, .volts = 0.2}});
  const auto change = [](testing::TestModel& t) {
    auto& a = t.m.ProjectSetup.Analyzer;
    auto& c = t.m.ProjectSetup.Channels;
    a.FFTWindow = 3;
    a.CutoffSingle = 40;
    c.Integration[2] = 1;
    c.EUPerVolt[2] = 7;
    c.ChannelType[3] = kVelocity;
    t.Refresh();
  };
  // Channel 3 starts unused and becomes velocity only in the change, so the comparison also covers
  // a channel switched on mid-acquisition.
  Harness running({kAcceleration, kUnused});
  running.Run({block});
  change(running.t);
  running.Run({block});
  Harness fresh({kAcceleration, kUnused});
  change(fresh.t);
  fresh.Run({block});
  for (int c = 2; c <= 3; ++c) {
    // Exact equality: the running cycle must rebuild its per-line gains, not just approximate the
    // fresh result.
    for (std::size_t row = 1; row <= 800; ++row)
      ASSERT_EQ(running.m().SpectrumBlock.at(row, c), fresh.m().SpectrumBlock.at(row, c))
          << "channel " << c << " row " << row;
  }
  EXPECT_EQ(running.cycle.Rings().Amp1x[1][2], fresh.cycle.Rings().Amp1x[1][2]);
}

// Six blocks of 0.1 to 0.6 V into a ring of 5. The sixth goes back to entry 1, leaving blocks 2 to
// 6, whose mean is 0.4 V.
TEST(Averages, SixthBlockOverwritesEntryOneOfFive) {
  Harness h;
  h.m().ProjectSetup.Analyzer.Averages = 5;
  std::vector<std::vector<float>> blocks;
  for (int b = 1; b <= 6; ++b)
    blocks.push_back(MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0.1 * b}}));
  h.Run(blocks);
  EXPECT_EQ(h.m().Run().AvgIndex(), 1);
  EXPECT_EQ(h.m().Run().AvgCount(), 5);
  // Numbers are printed with a leading blank in place of a plus sign.
  EXPECT_EQ(h.t.ui.status, "Average  5 /  5");
  // Blocks 2..6: mean amplitude 0.4 V peak, RMS 0.4 / sqrt 2.
  EXPECT_NEAR(h.Result().Amp1x[2], 0.4 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(h.Result().Overall[2], 0.4 / std::sqrt(2.0), 2e-3);
  EXPECT_NEAR(h.cycle.Rings().Amp1x[1][2], 0.6 / std::sqrt(2.0), 1e-4);
  // The refresh hook fires only once the ring is full, so after blocks 5 and 6.
  EXPECT_EQ(h.hooks.refreshes, 2);  // blocks 5 and 6 had a full average
}

TEST(Averages, StatusCountsUpWithBlankForTheSign) {
  Harness h;
  h.m().ProjectSetup.Analyzer.Averages = 10;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {})});
  EXPECT_EQ(h.t.ui.status, "Average  1 /  10");
  EXPECT_EQ(h.hooks.refreshes, 0);
}

TEST(Averages, LoweringAveragesWhileAcquiringShrinksTheAverage) {
  Harness h;
  h.m().ProjectSetup.Analyzer.Averages = 10;
  std::vector<std::vector<float>> blocks;
  for (int b = 1; b <= 7; ++b)
    blocks.push_back(MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 1}}));
  // Seven of ten entries are filled. After lowering to 5, the next block writes entry 1 and the
  // count drops to 5.
  h.Run(blocks);
  h.m().ProjectSetup.Analyzer.Averages = 5;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0.5}})});
  EXPECT_EQ(h.m().Run().AvgCount(), 5);
  EXPECT_EQ(h.t.ui.status, "Average  5 /  5");
  EXPECT_EQ(h.m().Run().AvgIndex(), 1);
  // Entries 1..5 now hold four blocks of 1 V and the new one of 0.5 V.
  EXPECT_NEAR(h.Result().Amp1x[2], 0.9 / std::sqrt(2.0), 1e-4);
}

TEST(Averages, ABlockWithoutSpeedAfterAStepChangeLeavesNoStaleVector) {
  Harness h;
  h.m().ProjectSetup.Analyzer.Averages = 5;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 1}})});
  // The operator moves to step 2 (counters reset, as every step change does).
  h.m().RunData.CurrentStep = 2;
  h.t.run.ResetAverage();
  // The speedless block adds a zero vector and 0 rpm. Averaged with the 0.5 V block at 7500 rpm,
  // this gives 0.25 V and 3750 rpm.
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0.5}}, 0, false),
         MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 0.5}})});
  EXPECT_EQ(h.cycle.RunSlot(), 1);
  // The speedless block counts as a zero vector, not as the initial run's.
  EXPECT_NEAR(h.Result(1).Amp1x[2], 0.25 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(h.Result(1).RPM, kLine100Rpm / 2, 0.1);
  // The initial run keeps its values.
  EXPECT_NEAR(h.Result(0).Amp1x[2], 1 / std::sqrt(2.0), 1e-4);
}

// Only the first block after Start, or after a display tick, is copied into WaveBlock. LiveWave
// follows every block.
TEST(Blocks, FirstBlockFillsWaveBlockUntilTheNextDisplayTick) {
  Harness h;
  auto b1 = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 1}});
  auto b2 = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 2}});
  h.Run({b1});
  EXPECT_FALSE(h.m().Run().FirstBlock());
  EXPECT_TRUE(h.m().Run().NewDataReady());
  const float first = h.m().WaveBlock.at(5, 2);
  // Row 5 of channel 2 is sample 4 of the second kN-sample span.
  EXPECT_NEAR(first, b1[kN + 4], 1e-5);
  h.Run({b2});
  EXPECT_EQ(h.m().WaveBlock.at(5, 2), first);
  EXPECT_NEAR(h.m().LiveWave.at(5, 2), b2[kN + 4], 1e-5);
  // The display tick asks for the next block.
  h.t.run.DisplayTicked();
  h.Run({b2});
  EXPECT_NEAR(h.m().WaveBlock.at(5, 2), b2[kN + 4], 1e-5);
}

TEST(Blocks, PausedBlocksAreCountedButNotProcessed) {
  Harness h;
  h.m().ProjectSetup.Analyzer.Averages = 5;
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}})});
  // Clearing the new-data flag first shows that the paused block does not set it again.
  h.t.run.NewDataShown();
  const RunStamp before = h.m().RunData.Stamps[0];
  const float amp = h.Result().Amp1x[2];
  h.t.run.TogglePause(false);
  h.t.clock.time.milliseconds = 999;
  // The paused block still advances the average count, but it leaves the result, the flag and the
  // stamp's milliseconds as they were.
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 3}})});
  EXPECT_EQ(h.m().Run().AvgCount(), 2);
  EXPECT_FALSE(h.m().Run().NewDataReady());
  EXPECT_EQ(h.Result().Amp1x[2], amp);
  EXPECT_EQ(h.m().RunData.Stamps[0].Milliseconds, before.Milliseconds);
}

TEST(Blocks, StampsOfTheRunSlot) {
  Harness h;
  // 1000.5 would round up under half-away rounding. The stamp must show 1000.
  h.m().ProjectSetup.Analyzer.AnalysisRate = 1000.5;  // halves round to even
  h.m().RunData.CurrentStep = 4;                      // slot 2
  h.Run({MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}})});
  const auto& s = h.m().RunData.Stamps[2];
  EXPECT_EQ(s.AnalysisRate, 1000);
  EXPECT_EQ(s.BlockSize, 2048);
  EXPECT_EQ(s.RecordedAt, h.t.clock.time.date);
  EXPECT_EQ(s.Milliseconds, 321);
  EXPECT_GT(s.RPM, 0);
  // Only the current slot is stamped, so slot 0 keeps its zero date.
  EXPECT_EQ(h.m().RunData.Stamps[0].RecordedAt, 0);
}

TEST(Cycle, StartStepAndStop) {
  Harness h;
  // Start must resize the live wave from 16 rows to the block size.
  h.m().LiveWave.Redim(16);
  ASSERT_TRUE(h.cycle.Start());
  EXPECT_EQ(h.t.ui.status, "Acquisition OK");
  EXPECT_EQ(h.source.starts, 1);
  EXPECT_TRUE(h.m().Run().FirstBlock());
  EXPECT_EQ(h.m().LiveWave.rows(), 2048u);
  EXPECT_EQ(h.hooks.busy, std::vector<bool>{false});
  // An empty queue is not an error, and no average is counted.
  EXPECT_TRUE(h.cycle.Step());  // no block yet
  EXPECT_EQ(h.m().Run().AvgCount(), 0);
  h.t.run.AcquisitionStopped();
  // Once acquisition is switched off, Step stops the source once and returns false. Further Steps
  // do not stop it again.
  EXPECT_FALSE(h.cycle.Step());
  EXPECT_EQ(h.source.stops, 1);
  EXPECT_EQ(h.t.ui.status, "Analyzer Off");
  EXPECT_FALSE(h.cycle.Step());
  EXPECT_EQ(h.source.stops, 1);
}

TEST(Cycle, StartResetsTheAveragesAndNeedsTheSwitchOn) {
  Harness h;
  // Counters and flags are set first, so the refused Start can be seen to reset them.
  for (int i = 0; i < 3; ++i) h.t.run.AdvanceAverage(5);
  h.t.run.BlockTaken();
  h.t.run.AcquisitionStopped();
  EXPECT_FALSE(h.cycle.Start());
  EXPECT_EQ(h.m().Run().AvgIndex(), 0);
  EXPECT_EQ(h.m().Run().AvgCount(), 0);
  EXPECT_FALSE(h.m().Run().NewDataReady());
  EXPECT_TRUE(h.m().Run().FirstBlock());
  EXPECT_EQ(h.source.starts, 0);
}

TEST(Cycle, FailedStartSwitchesOff) {
  struct FailingSource : CallbackBlockSource {
    explicit FailingSource(bool own)
        : CallbackBlockSource([](std::span<float>) { return false; }, 21), own(own) {}
    bool ShowsOwnFailure() const override { return own; }
    bool own;
  };
  // A source that shows its own failure keeps the status text, and the switch-off hook is not
  // called. Otherwise the cycle writes "Analyzer Off". Neither case stops a source that never
  // started.
  for (bool own : {false, true}) {
    TestModel t;
    FailingSource source(own);
    test::RecordingAcquisitionHooks hooks;
    AcquisitionCycle cycle(t.m, t.run, source, &hooks);
    t.ui.status = "Set Trigger Voltage ";
    EXPECT_FALSE(cycle.Start());
    EXPECT_FALSE(t.m.Run().AcquisitionOn());
    EXPECT_FALSE(cycle.Step());
    EXPECT_EQ(source.stops, 0);
    EXPECT_EQ(hooks.switchedOff, own ? 0 : 1);
    EXPECT_EQ(t.ui.status, own ? "Set Trigger Voltage " : "Analyzer Off");
  }
}

TEST(Cycle, InvalidSetupsNeverStart) {
  struct Case {
    const char* name;
    void (*change)(Project&);
    const char* message;
  };
  const Case cases[] = {
      {"no tach", [](Project& m) { m.ProjectSetup.Channels.ChannelType[1] = kUnused; },
       "ONE Tach Channel"},
      {"pulses", [](Project& m) { m.ProjectSetup.Channels.PulsesPerRev[1] = 0; }, "Pulses/Rev"},
      {"averages 0", [](Project& m) { m.ProjectSetup.Analyzer.Averages = 0; }, "Averages"},
      {"averages 51", [](Project& m) { m.ProjectSetup.Analyzer.Averages = 51; }, "Averages"},
      {"span", [](Project& m) { m.ProjectSetup.Analyzer.AnalysisRate = 0; }, "Analysis Frequency"},
      {"block size", [](Project& m) { m.ProjectSetup.Analyzer.BlockSize = 1000; }, "Block Size"},
      // -1 once meant "no window built yet" inside the cycle.
      {"window -1", [](Project& m) { m.ProjectSetup.Analyzer.FFTWindow = -1; }, "FFT Window"},
      {"window 7", [](Project& m) { m.ProjectSetup.Analyzer.FFTWindow = 7; }, "FFT Window"},
  };
  // Each bad set-up is refused before the source starts, with exactly one message naming the
  // setting.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.change(h.m());
    EXPECT_FALSE(h.cycle.Start());
    EXPECT_FALSE(h.m().Run().AcquisitionOn());
    EXPECT_EQ(h.source.starts, 0);
    EXPECT_EQ(h.hooks.switchedOff, 1);
    ASSERT_EQ(h.t.ui.messages.size(), 1u);
    EXPECT_NE(h.t.ui.messages[0].find(c.message), std::string::npos) << h.t.ui.messages[0];
    EXPECT_EQ(h.t.ui.status, "Analyzer Off");
  }
}

// A sample that is not a number, on a channel in use, keeps the whole block
// out of the averages and the run; on an unused channel it does not matter.
TEST(Cycle, BlocksWithNonNumbersNeverReachTheRun) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    int channel;
    float value;
    bool dropped;
  };
  const Case cases[] = {
      {"NaN on the sensor", 2, nan, true},
      {"infinity on the tach", 1, inf, true},
      {"NaN on an unused channel", 5, nan, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.m().ProjectSetup.Analyzer.Averages = 2;
    const auto good = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 1, .lagDeg = 40}});
    auto bad = good;
    // The bad sample sits at index 17 of the chosen channel's span. It is placed between two good
    // blocks, so the two-entry average must come only from those.
    bad[static_cast<std::size_t>((c.channel - 1) * kN + 17)] = c.value;
    h.Run({good, bad, good});
    EXPECT_EQ(h.cycle.DroppedBlocks(), c.dropped ? 1 : 0);
    EXPECT_EQ(h.m().Run().AvgCount(), 2);
    const auto& r = h.Result();
    EXPECT_NEAR(r.Amp1x[2], 0.70711, 1e-4);
    EXPECT_NEAR(r.Phase1x[2], 40, 0.3);
    EXPECT_TRUE(std::isfinite(r.Overall[2]));
    EXPECT_NEAR(r.RPM, kLine100Rpm, 0.05);
    for (std::size_t i = 0; i < h.m().WaveBlock.rows(); ++i)
      ASSERT_TRUE(std::isfinite(h.m().WaveBlock.at(i + 1, 2)));
    for (std::size_t i = 0; i < h.m().SpectrumBlock.rows(); ++i)
      ASSERT_TRUE(std::isfinite(h.m().SpectrumBlock.at(i + 1, 2)));
  }
}

}  // namespace
}  // namespace orvella

namespace orvella {
namespace {

// The signals of the blocks in the average, and what they allow: a block
// without tach crossings, a pulse missed (its interval twice the others),
// a sensor past its channel's full scale.
TEST(SignalQuality, TellsBlocksWithoutSpeedUnevenPulsesAndClippedChannels) {
  const auto good = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}});
  const auto noTach = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2}}, 30, false);
  auto missed = good;
  // One turn of the tach held high: its crossing is gone.
  std::fill(missed.begin() + 1000, missed.begin() + 1021, 1.0f);
  const auto clipped = MakeBlock(kN, kFs, kLine100Rpm, {{.channel = 2, .volts = 6}});
  struct Case {
    const char* name;
    std::vector<std::vector<float>> blocks;
    std::string refusal, clippedText;
  } cases[] = {
      {"good", {good, good}, "", ""},
      {"no tach", {noTach, noTach}, "No tach pulses", ""},
      {"one block without", {good, noTach}, "Tach pulses missing in 1 of 2 blocks", ""},
      {"missed pulse", {good, missed}, "Uneven tach pulses in 1 of 2 blocks", ""},
      {"clipped",
       {good, clipped},
       "",
       "Channel 2 clipped in 1 of 2 blocks: its 1x reads low; lower its input level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.m().ProjectSetup.Analyzer.Averages = 2;
    h.Run(c.blocks);
    EXPECT_EQ(RunRefusal(h.cycle.Quality()), c.refusal);
    EXPECT_EQ(ClippedText(h.cycle.Quality()), c.clippedText);
    // BlockClipped reflects the last block taken, so only the clipped case ends with channel 2
    // marked.
    EXPECT_EQ(h.cycle.BlockClipped()[2], c.name == std::string("clipped"));
  }
}

}  // namespace
}  // namespace orvella
