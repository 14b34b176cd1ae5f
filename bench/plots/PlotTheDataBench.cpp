// PlotTheData at the largest block: 8 channels of 8192 samples and 3200
// spectral lines, half the channels integrated for display (one forward and
// one inverse FFT each). The display tick runs it every 2 s, so it must stay
// far below that (goal: 50 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "plots/core/LiveDisplays.h"

#ifdef ORVELLA_BENCH_WIDGETS
#include <QApplication>

#include "plots/ui/GraphView.h"
#include "plots/ui/LivePlots.h"
#endif

namespace {

using namespace orvella;

struct Setup {
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{DateFromParts(2024, 6, 1), 0}};
  Project m{ui, files, clock, "/tmp"};

  Setup() {
    SetProjectDefaults(m);
    WindowLayoutDefaults(m);
    DisplayPrefsDefaults(m);
    auto& a = m.ProjectSetup.Analyzer;
    a.Hardware = 0;  // eight channels
    a.BlockSize = 8192;
    a.AnalysisRate = 1000;
    auto& c = m.ProjectSetup.Channels;
    for (int ch = 2; ch <= 8; ++ch) {
      c.ChannelType[ch] = kAcceleration;
      c.RangeHigh[ch] = 2;
      c.EUName[ch] = "g's";
      c.Integration[ch] = ch % 2 == 0 ? 1 : (ch == 3 || ch == 7 ? 2 : 0);
      c.SensorAngle[ch] = 45.0 * ch;
    }
    m.RunData.PlaneCount = 3;
    CheckOneTach(m);
    ResizeBlocks(m);
    UpdateDerivedFactors(m);
    for (int ch = 1; ch <= 8; ++ch) m.WindowLayout.PlotChannel[ch] = 1;
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.02f);
    for (int ch = 1; ch <= 8; ++ch) {
      auto wave = m.WaveBlock.channel(ch);
      for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<float>(0.5 * std::sin(6.283185307 * 30 * i / 2560.0)) + noise(random);
      auto lines = m.SpectrumBlock.channel(ch);
      for (float& v : lines) v = std::fabs(noise(random));
      for (int r = 0; r <= 4; ++r) {
        m.RunData.Results[r].Amp1x[ch] = 0.2f + 0.05f * static_cast<float>(r);
        m.RunData.Results[r].Phase1x[ch] = 40.0f * static_cast<float>(r + ch);
      }
    }
  }
};

void BM_PlotTheDataCore(benchmark::State& state) {
  Setup s;
  plotcore::LiveDisplays d(s.m);
  d.SetupDisplay();
  for (auto _ : state) {
    d.PlotTheData();
    benchmark::DoNotOptimize(d.time().values[8].data());
  }
}
BENCHMARK(BM_PlotTheDataCore)->Unit(benchmark::kMillisecond);

#ifdef ORVELLA_BENCH_WIDGETS
// The redraw the display tick does: scenes into the graphs and the graphs
// painted (offscreen), at the main window's plot size.
void BM_PlotTheDataWidgets(benchmark::State& state) {
  Setup s;
  plots::LivePlots p(s.m, nullptr);
  p.resize(1400, 760);
  p.SetupDisplay();
  p.InitialiseScale();
  p.ApplyDisplayColours();
  p.show();
  QApplication::processEvents();
  for (auto _ : state) {
    p.PlotTheData();
    p.ReplotNow();
  }
}
BENCHMARK(BM_PlotTheDataWidgets)->Unit(benchmark::kMillisecond);

// One graph painted alone: 1 polar, 2 time, 3 spectrum.
void BM_ReplotOne(benchmark::State& state) {
  Setup s;
  plots::LivePlots p(s.m, nullptr);
  p.resize(1400, 760);
  p.SetupDisplay();
  p.ApplyDisplayColours();
  p.show();
  QApplication::processEvents();
  p.PlotTheData();
  for (auto _ : state) p.graph(static_cast<int>(state.range(0)))->Replot(true);
}
BENCHMARK(BM_ReplotOne)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef ORVELLA_BENCH_WIDGETS
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
