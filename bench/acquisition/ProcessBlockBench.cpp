// One block through ProcessBlock: a tach and seven acceleration channels,
// every block size from 512 to 8192 and every window, against the floor of
// the work it cannot avoid: 17 single-precision FFTs of the block size
// (FFTW, the plan ProcessBlock uses) plus one pass over the 8 x N samples.
// After the runs a table gives each ProcessBlock time as a multiple of the
// floor measured in the same run. The goal is 1.6 x the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/SignalProcessing.h"
#include "model/Units.h"

namespace orvella {
namespace {

constexpr int kFloorFfts = 17;

void BM_ProcessBlock(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto window = static_cast<int>(state.range(1));
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{45000, 0}};
  Project m(ui, files, clock, "/nonexistent");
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
  RunState run;
  m.AttachRunState(&run);
  run.Switch(true);

  CallbackBlockSource source([](std::span<float>) { return false; });
  AcquisitionCycle cycle(m, run, source);
  if (!cycle.Start()) {
    state.SkipWithError("acquisition did not start");
    return;
  }
  // 300 Hz running speed with a once-per-revolution pulse, sensors with 1x,
  // 2x and noise.
  const double fs = GeometryOf(a).sampleRate;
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

// The floor: 17 transforms of one channel's block and one pass over all
// eight channels.
void BM_FftFloor(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  RealFft fft(n);
  std::vector<float> block(static_cast<std::size_t>(8 * n));
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0, 1);
  for (auto& v : block) v = noise(random);
  for (auto _ : state) {
    float sum = 0;
    for (const float v : block) sum += v;
    benchmark::DoNotOptimize(sum);
    for (int f = 0; f < kFloorFfts; ++f) {
      std::copy_n(block.begin() + (f % 8) * n, n, fft.input());
      benchmark::DoNotOptimize(fft.Execute());
    }
  }
}

BENCHMARK(BM_FftFloor)->Arg(512)->Arg(2048)->Arg(8192)->ArgName("N")->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps the times, then the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }
  void PrintRatios() const {
    std::printf("\nProcessBlock / floor (%d FFTs + one pass), CPU time:\n", kFloorFfts);
    for (const int n : {512, 2048, 8192}) {
      const auto floor = times_.find("BM_FftFloor/N:" + std::to_string(n));
      if (floor == times_.end()) continue;
      for (int w = 0; w < 4; ++w) {
        const auto pb =
            times_.find("BM_ProcessBlock/N:" + std::to_string(n) + "/window:" + std::to_string(w));
        if (pb == times_.end()) continue;
        std::printf("  N %5d  %-16s %8.1f us  floor %8.1f us  ratio %.2f\n", n,
                    WindowNames[static_cast<std::size_t>(w)], pb->second, floor->second,
                    pb->second / floor->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace orvella

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orvella::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
