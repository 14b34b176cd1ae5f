// The order tracker fed as the acquisition feeds it: blocks of 8192 samples
// of 8 channels at 48 kHz with the tach's marks, on a coast-down at 30 rpm/s
// through 1500 rpm. BM_Track8Channels48k prints the tracking cost as a
// share of one core (seconds of work per second of signal); the finder's
// cost on the raw tach is measured beside it. BM_OneHourSweep streams a
// one-hour coast-down (3000 to 600 rpm) and reports the samples the
// tracker held at most and the resident memory before and after.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runup/core/OrderTracker.h"
#include "runup/core/TachCrossings.h"

namespace orvella::runup {
namespace {

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 8192;
constexpr int kChannels = 8;
constexpr double kTwoPi = 6.283185307179586;

// Shaft angle (turns) of a steady ramp.
struct Ramp {
  double fromRpm, rpmPerSecond;
  double Turns(double t) const { return (fromRpm * t - rpmPerSecond * t * t / 2) / 60; }
  double MarkSeconds(double k) const {
    const double a = rpmPerSecond / 60, w = fromRpm / 60;
    return (w - std::sqrt(w * w - 2 * a * k)) / a;
  }
};

struct Signal {
  std::vector<std::vector<float>> channels;  // per block: kChannels x kBlock
  std::vector<float> tach;                   // per block
  std::vector<std::vector<double>> marks;    // per block
};

const double kCos[kChannels] = {1, 0.5403, -0.4161, -0.99, -0.6536, 0.28366, 0.96017, 0.7539};
const double kSin[kChannels] = {0, 0.84147, 0.9093, 0.14112, -0.7568, -0.95892, -0.27942, 0.65699};

// Seconds of a ramp, block by block: tach pulses and 8 sensors with a 1x
// and 2x of their own.
Signal Make(const Ramp& r, double start, std::size_t blocks) {
  Signal s;
  s.channels.resize(blocks, std::vector<float>(kChannels * kBlock));
  s.tach.resize(blocks * kBlock);
  s.marks.resize(blocks);
  double k = std::ceil(r.Turns(start / kRate) + 1e-9);
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      const double n = start + static_cast<double>(b * kBlock + i);
      const double turns = r.Turns(n / kRate);
      const double frac = turns - std::floor(turns);
      s.tach[b * kBlock + i] = frac < 0.05 ? -5.0f : 0.0f;
      const double ca = std::cos(kTwoPi * turns), sa = std::sin(kTwoPi * turns);
      const double second = 0.1 * (2 * ca * ca - 1);
      for (int c = 0; c < kChannels; ++c)  // cos(angle - c) + 0.1 cos(2 angle)
        s.channels[b][static_cast<std::size_t>(c) * kBlock + i] =
            static_cast<float>(ca * kCos[c] + sa * kSin[c] + second);
    }
    const double end = start + static_cast<double>((b + 1) * kBlock);
    for (;; k += 1) {
      const double at = r.MarkSeconds(k) * kRate;
      if (at >= end) break;
      s.marks[b].push_back(at);
    }
  }
  return s;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

SampleBlock BlockOf(const Signal& s, std::size_t b, std::int64_t first) {
  SampleBlock sb;
  sb.sampleRate = kRate;
  sb.firstSample = first;
  for (int c = 0; c < kChannels; ++c)
    sb.channels.emplace_back(s.channels[b].data() + static_cast<std::size_t>(c) * kBlock, kBlock);
  sb.crossings = s.marks[b];
  return sb;
}

void BM_Track8Channels48k(benchmark::State& state) {
  const Ramp r{1800, 30};
  const std::size_t blocks = 59;  // 10 s
  const Signal s = Make(r, 0, blocks);
  std::size_t points = 0;
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    OrderTracker tracker(kChannels, TrackerSettings{});
    for (std::size_t b = 0; b < blocks; ++b)
      tracker.OnBlock(BlockOf(s, b, static_cast<std::int64_t>(b * kBlock)));
    points = tracker.TakePoints().size();
    benchmark::DoNotOptimize(points);
  }
  const double seconds = static_cast<double>(blocks * kBlock) / kRate;
  const double cpu = ThreadCpuSeconds() - cpuStart;
  state.counters["points"] = static_cast<double>(points);
  state.counters["signal_s"] = seconds;
  // CPU seconds of work per second of signal, as a percentage of one core.
  state.counters["core_pct"] = 100 * cpu / (seconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Track8Channels48k)->Unit(benchmark::kMillisecond);

void BM_FindCrossings48k(benchmark::State& state) {
  const Ramp r{1800, 30};
  const std::size_t blocks = 59;
  const Signal s = Make(r, 0, blocks);
  CrossingSettings cs;
  cs.level = -2.5;
  cs.rising = false;
  cs.relativeToMean = false;
  std::vector<double> marks;
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    TachCrossingFinder finder(cs);
    marks.clear();
    for (std::size_t b = 0; b < blocks; ++b)
      finder.Find(std::span<const float>(s.tach.data() + b * kBlock, kBlock),
                  static_cast<std::int64_t>(b * kBlock), marks);
    benchmark::DoNotOptimize(marks.data());
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double seconds = static_cast<double>(blocks * kBlock) / kRate;
  state.counters["core_pct"] = 100 * cpu / (seconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FindCrossings48k)->Unit(benchmark::kMillisecond);

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// A one-hour coast-down from 3000 to 600 rpm, made a block at a time.
void BM_OneHourSweep(benchmark::State& state) {
  const Ramp r{3000, 2400.0 / 3600};
  const auto blocks = static_cast<std::size_t>(3600 * kRate / kBlock);
  for (auto _ : state) {
    OrderTracker tracker(kChannels, TrackerSettings{});
    std::size_t mostHeld = 0, points = 0;
    long rssStart = 0, rssQuarter = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      state.PauseTiming();
      const Signal s = Make(r, static_cast<double>(b * kBlock), 1);
      state.ResumeTiming();
      tracker.OnBlock(BlockOf(s, 0, static_cast<std::int64_t>(b * kBlock)));
      points += tracker.TakePoints().size();
      mostHeld = std::max(mostHeld, tracker.HeldSamples());
      if (b == blocks / 60) rssStart = ResidentKiB();  // after the first minute
      if (b == blocks / 4) rssQuarter = ResidentKiB();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["most_held_samples"] = static_cast<double>(mostHeld);
    state.counters["rss_kib_at_1min"] = static_cast<double>(rssStart);
    state.counters["rss_kib_at_15min"] = static_cast<double>(rssQuarter);
    state.counters["rss_kib_at_60min"] = static_cast<double>(ResidentKiB());
  }
}
BENCHMARK(BM_OneHourSweep)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace orvella::runup

BENCHMARK_MAIN();
