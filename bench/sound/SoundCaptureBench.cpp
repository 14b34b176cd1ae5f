// The CPU time that one second of 8-channel 48 kHz audio costs on its way
// to the analyser: read from an ALSA capture PCM (the file plugin replaying
// a raw file, so no sound card is needed), converted to floats, resampled
// to the analyser's rate and taken out in blocks. The figure that matters
// is core_percent: CPU seconds per second of audio, in percent of one core.
// The resampler alone is measured beside it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/BlockGeometry.h"
#include "sim/acqlink/AlsaCapture.h"
#include "sim/acqlink/LiveInput.h"
#include "sim/acqlink/Resampler.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds per second of audio (one iteration each), in percent of one
// core.
void ReportCorePercent(benchmark::State& state, double cpuSeconds) {
  state.counters["core_percent"] = 100.0 * cpuSeconds / static_cast<double>(state.iterations());
}

constexpr int kRate = 48000;
constexpr int kInputs = 8;
constexpr int kSeconds = 40;  // of audio in the replayed file

// A raw S32_LE file of kSeconds of 8 inputs (sines and a pulse train), and
// an ALSA configuration whose PCM "bench" replays it.
struct Fixture {
  std::string dir;
  Fixture() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvella-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    std::ofstream raw(dir + "/in.raw", std::ios::binary);
    std::vector<std::int32_t> frame(kInputs);
    for (long n = 0; n < static_cast<long>(kSeconds) * kRate; ++n) {
      const double t = static_cast<double>(n) / kRate;
      frame[0] = std::fmod(t * 30, 1.0) < 0.05 ? 1 << 29 : 0;
      for (int k = 1; k < kInputs; ++k)
        frame[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(4e8 * std::sin(6.283185307 * 30 * k * t));
      raw.write(reinterpret_cast<const char*>(frame.data()), kInputs * 4);
    }
    std::ofstream conf(dir + "/asoundrc");
    conf << "</usr/share/alsa/alsa.conf>\npcm.bench {\n type file\n slave.pcm \"null\"\n"
         << " file \"/dev/null\"\n infile \"" << dir << "/in.raw\"\n format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", (dir + "/asoundrc").c_str(), 1);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

// One iteration: one second of audio captured, resampled and taken out as
// blocks of 2048 scans, at the scan rate kRateRatio x the analysis span.
void BM_CaptureAndResample(benchmark::State& state) {
  Files();
  const double span = static_cast<double>(state.range(0));
  const double scanRate = orvella::kRateRatio * span;
  acqlink::DeviceConfig config;
  config.kind = acqlink::kAudioInterface;
  config.pcm = "bench";
  auto input = acqlink::MakeAudioInput(config, {scanRate, 2048, 8192},
                                       acqlink::OpenAlsaCapture("bench", kInputs, kRate));
  std::vector<float> block(2048 * acqlink::kLiveInputs);
  double carry = 0;
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    carry += scanRate;  // the scans one second of audio makes
    while (carry >= 2048) {
      if (input->Available() < 2048) state.SkipWithError("the capture ran dry");
      input->Take(2048, block);
      carry -= 2048;
    }
    benchmark::DoNotOptimize(block.data());
  }
  ReportCorePercent(state, ThreadCpuSeconds() - start);
}
BENCHMARK(BM_CaptureAndResample)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(kSeconds / 4 - 1)
    ->Unit(benchmark::kMillisecond);

// The resampler alone: one second of 8 inputs at 48 kHz.
void BM_ResampleOnly(benchmark::State& state) {
  const double scanRate = orvella::kRateRatio * static_cast<double>(state.range(0));
  acqlink::Resampler resampler(kRate, scanRate, kInputs);
  std::vector<float> in(static_cast<std::size_t>(kRate) * kInputs);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.001 * i));
  std::vector<float> out;
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    out.clear();
    for (int chunk = 0; chunk < 48; ++chunk)
      resampler.Process(std::span<const float>(in.data() + chunk * 1000 * kInputs, 1000 * kInputs),
                        out);
    benchmark::DoNotOptimize(out.data());
  }
  ReportCorePercent(state, ThreadCpuSeconds() - start);
}
BENCHMARK(BM_ResampleOnly)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
