// The order tracker against the rotor's own physics: crossings of the tach
// to within a microsecond, an analytic chirp tracked exactly where a block
// FFT smears, and a coast-down through a mode against the steady-state truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "runup/core/OrderTracker.h"
#include "runup/core/SweepEstimates.h"
#include "runup/core/TachCrossings.h"
#include "tests/runup/CoastDownRotor.h"

namespace orvella::testing {
namespace {

using runup::CrossingSettings;
using runup::OrderTracker;
using runup::SampleBlock;
using runup::TachCrossingFinder;
using runup::TrackedPoint;
using runup::TrackerSettings;

double Wrap180(double deg) {
  return deg - 360 * std::round(deg / 360);
}

double LagOf(std::complex<double> v) {
  return -std::arg(v) * 180 / SweepRotor::kPi;
}

TEST(TachCrossings, LocatedWithinAMicrosecondAt48kHz) {
  struct Case {
    const char* what;
    bool raisedCosine;
    double edgeSamples;
    double levelFraction;  // of the pulse height
    std::size_t blockLength;
    double noise;
  };
  const Case cases[] = {
      {"ramp, middle", false, 6, 0.5, 4096, 0},
      {"ramp, low on the edge", false, 6, 0.2, 1000, 0},
      {"curved edge, middle", true, 8, 0.5, 4096, 0},
      {"curved edge, a third up", true, 8, 0.3, 777, 0},
      {"curved edge with 5 mV noise", true, 8, 0.4, 2048, 0.005},
      {"blocks of one sample", false, 6, 0.5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SweepRotor r;
    r.fromRpm = 3000;
    r.toRpm = 600;
    r.rpmPerSecond = 300;
    r.raisedCosine = c.raisedCosine;
    r.edgeSamples = c.edgeSamples;
    SweepSource source(r);
    CrossingSettings s;
    s.level = r.tachVolts * c.levelFraction;
    s.rising = false;
    s.relativeToMean = false;
    s.hysteresis = 0.1;
    TachCrossingFinder finder(s);
    // Where the edge passes the level, relative to the whole turn's time.
    const double u =
        c.raisedCosine ? std::acos(1 - 2 * c.levelFraction) / SweepRotor::kPi : c.levelFraction;
    const double offset = (u - 0.5) * c.edgeSamples;
    std::vector<float> tach(c.blockLength), sensor(c.blockLength);
    std::vector<double> found;
    std::mt19937_64 random(3);
    std::normal_distribution<double> gauss(0, 1);
    for (long first = 0;; first += static_cast<long>(c.blockLength)) {
      const std::size_t got = source.Next(tach, sensor);
      if (got == 0 || first > 240000) break;
      for (auto& v : tach) v += static_cast<float>(c.noise * gauss(random));
      finder.Find(std::span<const float>(tach.data(), got), first, found);
    }
    ASSERT_GT(found.size(), 100u);
    double worst = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
      // The stream starts on the edge of mark 0, so mark k + 1 is found k-th.
      const double truth = r.MarkTime(static_cast<long>(k) + 1) * r.sampleRate + offset;
      worst = std::max(worst, std::fabs(found[k] - truth));
    }
    EXPECT_LT(worst / r.sampleRate, 1e-6) << "worst " << worst / r.sampleRate * 1e6 << " us";
  }
}

// Feeds a tracker with blocks of tach and one sensor: the sensor from the
// function of the shaft angle given, or the rotor's mode when none.
struct Tracked {
  std::vector<TrackedPoint> points;
  std::size_t mostHeld = 0;
};

template <class Sensor>
Tracked Track(const SweepRotor& r, TrackerSettings settings, std::size_t block, Sensor sensorOf,
              std::vector<long> dropMarks = {}, bool exactMarks = false) {
  SweepSource source(r);
  CrossingSettings cs;
  cs.level = r.tachVolts / 2;
  cs.rising = false;
  cs.relativeToMean = false;
  TachCrossingFinder finder(cs);
  OrderTracker tracker(1, settings);
  std::vector<float> tach(block), sensor(block);
  std::vector<double> marks;
  Tracked out;
  long first = 0;
  long markCount = 0;
  for (;;) {
    const std::size_t got = source.Next(tach, sensor);
    if (got == 0) break;
    for (std::size_t k = 0; k < got; ++k) {
      const double t = static_cast<double>(first + static_cast<long>(k)) / r.sampleRate;
      const float own = sensorOf(r.Angle(t));
      if (!std::isnan(own)) sensor[k] = own;
    }
    marks.clear();
    finder.Find(std::span<const float>(tach.data(), got), first, marks);
    if (exactMarks) {
      // The true marks, for a tach too coarse to place them (edges shorter
      // than a sample).
      marks.clear();
      for (long k = markCount + 1;; ++k) {
        const double at = r.MarkTime(k) * r.sampleRate;
        if (at >= static_cast<double>(first) + static_cast<double>(got)) break;
        marks.push_back(at);
      }
    }
    std::vector<double> kept;
    for (double m : marks) {
      ++markCount;
      if (std::find(dropMarks.begin(), dropMarks.end(), markCount) == dropMarks.end())
        kept.push_back(m);
    }
    SampleBlock b;
    b.sampleRate = r.sampleRate;
    b.firstSample = first;
    b.channels = {std::span<const float>(sensor.data(), got)};
    b.crossings = kept;
    tracker.OnBlock(b);
    for (auto& p : tracker.TakePoints()) out.points.push_back(std::move(p));
    out.mostHeld = std::max(out.mostHeld, tracker.HeldSamples());
    first += static_cast<long>(got);
  }
  return out;
}

// A Hanning-windowed DFT of a block at a given frequency: the best a block
// FFT's 1x line can do (no scallop loss), as A e^(-j lag) against the block's
// first sample's angle.
std::complex<double> BlockDft(const std::vector<double>& x, double cyclesPerSample) {
  std::complex<double> sum;
  double gain = 0;
  const double n = static_cast<double>(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double w = 0.5 - 0.5 * std::cos(2 * SweepRotor::kPi * static_cast<double>(k) / n);
    sum +=
        w * x[k] * std::polar(1.0, -2 * SweepRotor::kPi * cyclesPerSample * static_cast<double>(k));
    gain += w;
  }
  return 2.0 * sum / gain;
}

TEST(OrderTracker, ChirpIsTrackedExactlyWhereABlockFftSmears) {
  const std::complex<double> one = std::polar(1.0, -40 * SweepRotor::kPi / 180);
  const std::complex<double> two = std::polar(0.3, -200 * SweepRotor::kPi / 180);
  struct Case {
    double rpmPerSecond, sampleRate;
    double blockFftLossAbove;  // the block FFT's worst amplitude loss is at least this
  };
  // 2560 Hz and 2048-sample blocks: the analyser's usual set-up (0.8 s blocks).
  const Case cases[] = {{30, 2560, -1}, {300, 2560, 0.05}, {300, 48000, -1}, {3000, 48000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rpmPerSecond << " rpm/s at " << c.sampleRate << " Hz");
    SweepRotor r;
    r.rpmPerSecond = c.rpmPerSecond;
    r.sampleRate = c.sampleRate;
    const auto chirp = [&](double angle) {
      return static_cast<float>((one * std::polar(1.0, angle)).real() +
                                (two * std::polar(1.0, 2 * angle)).real());
    };
    const Tracked t = Track(r, TrackerSettings{}, 2048, chirp, {}, c.sampleRate < 10000);
    ASSERT_GT(t.points.size(), 15u);
    double ampErr = 0, phaseErr = 0, ampErr2 = 0, phaseErr2 = 0;
    for (const auto& p : t.points) {
      ampErr = std::max(ampErr, std::fabs(std::abs(p.values[0][0]) - 1));
      phaseErr = std::max(phaseErr, std::fabs(Wrap180(LagOf(p.values[0][0]) - 40)));
      ampErr2 = std::max(ampErr2, std::fabs(std::abs(p.values[0][1]) / 0.3 - 1));
      phaseErr2 = std::max(phaseErr2, std::fabs(Wrap180(LagOf(p.values[0][1]) - 200)));
    }
    EXPECT_LT(ampErr, 0.002);
    EXPECT_LT(phaseErr, 0.1);
    EXPECT_LT(ampErr2, 0.005);
    EXPECT_LT(phaseErr2, 0.3);
    if (c.sampleRate > 10000) continue;
    // The same chirp through 2048-sample blocks, each read at its mean speed.
    double worstLoss = 0;
    const long n = 2048;
    const long total = static_cast<long>(r.Seconds() * r.sampleRate);
    for (long first = 0; first + n <= total; first += n) {
      std::vector<double> x(static_cast<std::size_t>(n));
      for (long k = 0; k < n; ++k)
        x[static_cast<std::size_t>(k)] = chirp(r.Angle((first + k) / r.sampleRate));
      const double t0 = first / r.sampleRate, t1 = (first + n) / r.sampleRate;
      const double cycles = (r.Angle(t1) - r.Angle(t0)) / (2 * SweepRotor::kPi) / n;
      worstLoss = std::max(worstLoss, 1 - std::abs(BlockDft(x, cycles)));
    }
    if (c.blockFftLossAbove > 0) {
      EXPECT_GT(worstLoss, c.blockFftLossAbove) << "the block FFT no longer smears";
      EXPECT_GT(worstLoss, 10 * ampErr);
    }
    std::printf("%6.0f rpm/s: block FFT 1x loses up to %.1f %%, the tracker %.3f %%\n",
                c.rpmPerSecond, 100 * worstLoss, 100 * ampErr);
  }
}

// Worst errors of a sweep against the steady-state truth.
struct Accuracy {
  double offAmp = 0, offPhase = 0, nearAmp = 0, nearPhase = 0;
  double lateAmp = 0, latePhase = 0;  // against the truth a group delay earlier
  runup::CriticalSpeed critical;
  bool found = false;
};

Accuracy Measure(const SweepRotor& r, const Tracked& t) {
  Accuracy a;
  std::vector<runup::CurvePoint> curve;
  const double halfBand = r.zeta * r.modeRpm;
  for (const auto& p : t.points) {
    const auto truth = r.Truth(p.rpm);
    const double amp = std::fabs(std::abs(p.values[0][0]) / std::abs(truth) - 1);
    const double phase = std::fabs(Wrap180(LagOf(p.values[0][0]) - LagOf(truth)));
    const bool off = std::fabs(p.rpm - r.modeRpm) > 3 * halfBand;
    {
      // The mode's group delay at resonance, 1 / (zeta w_n), in rpm of the sweep.
      const double delay = 1 / (r.zeta * r.modeRpm * SweepRotor::kPi / 30);
      const double earlier = p.rpm + (r.toRpm < r.fromRpm ? 1 : -1) * delay * r.rpmPerSecond;
      const auto late = r.Truth(earlier);
      a.lateAmp = std::max(a.lateAmp, std::fabs(std::abs(p.values[0][0]) / std::abs(late) - 1));
      a.latePhase = std::max(a.latePhase, std::fabs(Wrap180(LagOf(p.values[0][0]) - LagOf(late))));
    }
    (off ? a.offAmp : a.nearAmp) = std::max(off ? a.offAmp : a.nearAmp, amp);
    (off ? a.offPhase : a.nearPhase) = std::max(off ? a.offPhase : a.nearPhase, phase);
    double lag = LagOf(p.values[0][0]);
    if (lag < 0) lag += 360;
    curve.push_back({p.rpm, std::abs(p.values[0][0]), lag});
  }
  const auto criticals = runup::FindCriticalSpeeds(curve);
  if (criticals.size() == 1) {
    a.found = true;
    a.critical = criticals[0];
  }
  return a;
}

void Print(const char* what, const SweepRotor& r, const Accuracy& a) {
  std::printf(
      "%s %.0f rpm/s: off-peak %.2f %% %.2f deg, through the peak %.2f %% %.2f deg; critical "
      "%.1f rpm (%+.2f %%), damping half-power %.4f (%+.1f %%), circle %.4f (%+.1f %%), "
      "amplification %.2f; against the truth one group delay earlier %.2f %% %.2f deg\n",
      what, r.rpmPerSecond, 100 * a.offAmp, a.offPhase, 100 * a.nearAmp, a.nearPhase,
      a.critical.rpm, 100 * (a.critical.rpm / r.modeRpm - 1), a.critical.dampingHalfPower,
      100 * (a.critical.dampingHalfPower / r.zeta - 1), a.critical.dampingCircle,
      100 * (a.critical.dampingCircle / r.zeta - 1), a.critical.amplification, 100 * a.lateAmp,
      a.latePhase);
}

TEST(OrderTracker, CoastDownThroughAModeMatchesTheSteadyStateTruth) {
  SweepRotor r;  // 3000 -> 600 rpm at 30 rpm/s, mode at 1500 rpm, zeta 0.05
  const Tracked t = Track(r, TrackerSettings{}, 4096, [](double) { return NAN; });
  ASSERT_GT(t.points.size(), 200u);
  const Accuracy a = Measure(r, t);
  Print("coast-down", r, a);
  EXPECT_LT(a.offAmp, 0.01);
  EXPECT_LT(a.offPhase, 1.0);
  // Through the peak the rotor itself lags the steady state: its response
  // builds up with the mode's group delay 1 / (zeta w_n), 0.13 s or 3.8 rpm
  // of this sweep, which alone moves the flanks by about 3 %. Against the
  // truth that much earlier, what is left is within 2 % and 2 degrees.
  EXPECT_LT(a.nearAmp, 0.04);
  EXPECT_LT(a.nearPhase, 3.0);
  EXPECT_LT(a.lateAmp, 0.02);
  EXPECT_LT(a.latePhase, 2.0);
  ASSERT_TRUE(a.found);
  EXPECT_NEAR(a.critical.rpm, r.modeRpm, 0.01 * r.modeRpm);
  EXPECT_NEAR(a.critical.dampingHalfPower, r.zeta, 0.1 * r.zeta);
  EXPECT_NEAR(a.critical.dampingCircle, r.zeta, 0.1 * r.zeta);
  // Points every 10 rpm at least, a whole turn each.
  for (std::size_t i = 1; i < t.points.size(); ++i)
    EXPECT_GE(t.points[i - 1].rpm - t.points[i].rpm, 9.0) << t.points[i].rpm;
  // The tracker holds a few turns at the lowest speed and a block, however long the sweep.
  const double turn = r.sampleRate * 60 / r.toRpm;
  EXPECT_LT(static_cast<double>(t.mostHeld), 4 * turn + 4096);
}

TEST(OrderTracker, FastCoastDownShowsTheSweepRateBias) {
  // Ten times faster: the mode has no time to build up, the peak comes late
  // and low. The figures are printed; the bounds only say it stays usable.
  SweepRotor r;
  r.rpmPerSecond = 300;
  const Tracked t = Track(r, TrackerSettings{}, 4096, [](double) { return NAN; });
  const Accuracy a = Measure(r, t);
  Print("coast-down", r, a);
  ASSERT_TRUE(a.found);
  // The free vibration left after the peak rings on at the natural
  // frequency and beats with the 1x of one-turn points.
  EXPECT_LT(a.offAmp, 0.1);
  EXPECT_NEAR(a.critical.rpm, r.modeRpm, 0.05 * r.modeRpm);
  EXPECT_NEAR(a.critical.dampingHalfPower, r.zeta, 0.5 * r.zeta);
  EXPECT_NEAR(a.critical.dampingCircle, r.zeta, 0.15 * r.zeta);
}

TEST(OrderTracker, AMissedPulseOrAGapDropsAPointInsteadOfBendingIt) {
  SweepRotor r;
  r.fromRpm = 1200;
  r.toRpm = 900;
  r.modeRpm = 3000;  // far off: a smooth curve
  // Marks 50 and 300 never arrive; the stream stays whole.
  const Tracked t = Track(r, TrackerSettings{}, 1024, [](double) { return NAN; }, {50, 300});
  ASSERT_GT(t.points.size(), 20u);
  for (const auto& p : t.points) {
    const auto truth = r.Truth(p.rpm);
    EXPECT_NEAR(std::abs(p.values[0][0]) / std::abs(truth), 1, 0.01) << p.rpm;
    EXPECT_NEAR(Wrap180(LagOf(p.values[0][0]) - LagOf(truth)), 0, 1) << p.rpm;
  }
}

TEST(OrderTracker, SettingsChooseTheRangeTheStepAndTheOrders) {
  SweepRotor r;
  r.fromRpm = 2000;
  r.toRpm = 1000;
  r.rpmPerSecond = 100;
  r.modeRpm = 5000;
  TrackerSettings s;
  s.fromRpm = 1800;
  s.toRpm = 1200;
  s.stepRpm = 50;
  s.orders = {1, 2, 3};
  const Tracked t = Track(r, s, 4096, [](double) { return NAN; });
  ASSERT_GE(t.points.size(), 10u);
  for (const auto& p : t.points) {
    EXPECT_GE(p.rpm, 1200 - 50);
    EXPECT_LE(p.rpm, 1800 + 50);
    EXPECT_EQ(p.values[0].size(), 3u);
    EXPECT_NEAR(std::abs(p.values[0][1]), r.secondVolts, 0.05 * r.secondVolts) << p.rpm;
    EXPECT_LT(std::abs(p.values[0][2]), 0.002) << "no 3x in the signal";
  }
  for (std::size_t i = 1; i < t.points.size(); ++i)
    EXPECT_NEAR(t.points[i - 1].rpm - t.points[i].rpm, 50, 5);
}

}  // namespace
}  // namespace orvella::testing
