// One block through ProcessBlock: a tach and seven acceleration channels,
// every block size from 512 to 8192 and every window. The goal is 1 % of
// the block time at the fastest analysis rate (8192 samples at 20000 Hz:
// 160 ms of signal in under 1.6 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "AcquisitionCycle.h"
#include "Units.h"

namespace orvella {
namespace {

void BM_ProcessBlock(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto window = static_cast<int>(state.range(1));
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{45000, 0}};
  Model m(ui, files, clock, "/nonexistent");
  SetProjectDefaults(m);
  auto& a = m.ProjectSetup.Analyzer;
  a.BlockSize = n;
  a.AnalysisRate = 20000;
  a.FFTWindow = static_cast<Integer>(window);
  a.Averages = 10;
  auto& c = m.ProjectSetup.Channels;
  for (int ch = 2; ch <= 8; ++ch) {
    c.ChannelType[ch] = kAcceleration;
    c.EUPerVolt[ch] = 10;
    c.FullScaleVolts[ch] = 5;
    c.Integration[ch] = static_cast<Integer>(ch % 3);
  }
  CheckOneTach(m);
  UpdateDerivedFactors(m);
  m.AcquisitionOn = kTrue;
  m.AcqContinue = kTrue;

  CallbackBlockSource source([](std::span<float>) { return false; });
  AcquisitionCycle cycle(m, source);
  if (!cycle.Start()) {
    state.SkipWithError("acquisition did not start");
    return;
  }
  // 300 Hz running speed with a once-per-revolution pulse, sensors with 1x,
  // 2x and noise.
  const double fs = 2.56 * a.AnalysisRate;
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0, 0.01f);
  auto raw = cycle.RawBlock();
  for (int k = 0; k < n; ++k) {
    const double angle = 6.283185307179586 * 300 * k / fs;
    raw[k] = std::fmod(angle, 6.283185307179586) < 0.3 ? -5.0f : 0.0f;
    for (int ch = 2; ch <= 8; ++ch)
      raw[(ch - 1) * n + k] = static_cast<float>(0.3 * std::cos(angle - ch) +
                                                 0.1 * std::cos(2 * angle) + noise(random));
  }
  cycle.AdvanceAverage();
  for (auto _ : state) {
    cycle.ProcessBlock();
    benchmark::DoNotOptimize(m.RunData.Results[0].Amp1x[2]);
  }
  if (!(m.RunData.Results[0].RPM > 0)) state.SkipWithError("no speed found");
  state.counters["block_ms"] = 1000.0 * n / fs;
  state.SetLabel(WindowNames[static_cast<std::size_t>(window)]);
}

BENCHMARK(BM_ProcessBlock)
    ->ArgsProduct({{512, 2048, 8192}, {0, 1, 2, 3}})
    ->ArgNames({"N", "window"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvella
