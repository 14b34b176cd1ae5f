// Analytic test signals for the acquisition cycle: a model with a tach on
// channel 1, and blocks holding a triangle-wave tach and sines at a chosen
// speed and phase lag.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "model/Project.h"
#include "model/Services.h"
#include "model/Units.h"

namespace orvella::testing {

constexpr double kTestTwoPi = 6.283185307179586;

// A model with the default project, a tach on channel 1 (falling through
// 0 V) and the given channel types on channels 2.. (the rest unused).
struct TestModel {
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{DateFromParts(2024, 5, 6, 7, 8, 9), 321}};
  Project m{ui, files, clock, "/nonexistent"};
  RunState run;  // the run state the cycles under test report to

  explicit TestModel(std::vector<int> types = {kAcceleration}) {
    m.AttachRunState(&run);
    SetProjectDefaults(m);
    auto& a = m.ProjectSetup.Analyzer;
    a.AnalysisRate = 1000;  // fs 2560 Hz
    a.BlockSize = 2048;     // 800 lines of 1.25 Hz
    a.FFTWindow = 0;
    a.Averages = 1;
    auto& c = m.ProjectSetup.Channels;
    for (int ch = 2; ch <= 8; ++ch) c.ChannelType[ch] = kUnused;
    for (std::size_t i = 0; i < types.size(); ++i) {
      const int ch = static_cast<int>(i) + 2;
      c.ChannelType[ch] = static_cast<Integer>(types[i]);
      c.EUPerVolt[ch] = 1;
      c.Integration[ch] = 0;
      c.FullScaleVolts[ch] = 5;
    }
    c.TriggerVolts[1] = 0;
    c.TriggerSlope[1] = 0;
    Refresh();
    run.Switch(true);
  }
  void Refresh() {
    CheckOneTach(m);
    UpdateDerivedFactors(m);
  }
};

// One sensor's 1x (and optional DC) as seen in volts.
struct Tone {
  int channel = 2;
  double volts = 1;     // peak
  double lagDeg = 0;    // lag of the peak behind the tach reference
  double dc = 0;        // volts
  double harmonic = 1;  // multiple of the running speed
};

// A block of 8 x n volts, channel 1 first. Channel 1 is a +-1 V triangle
// wave that falls through 0 V at every reference (rotor angle 0, shifted
// by startDeg at sample 0); each tone is volts x cos(h (angle - lag)).
inline std::vector<float> MakeBlock(int n, double fs, double rpm, const std::vector<Tone>& tones,
                                    double startDeg = 30, bool withTach = true) {
  std::vector<float> raw(static_cast<std::size_t>(8 * n), 0.0f);
  const double f = rpm / 60;
  for (int k = 0; k < n; ++k) {
    const double angle = kTestTwoPi * f * k / fs + startDeg * kTestTwoPi / 360;
    if (withTach) {
      double u = angle / kTestTwoPi + 0.25;
      u -= std::floor(u);
      raw[static_cast<std::size_t>(k)] = static_cast<float>(u < 0.5 ? 1 - 4 * u : -3 + 4 * u);
    }
    for (const auto& t : tones) {
      const double lag = t.lagDeg * kTestTwoPi / 360;
      raw[static_cast<std::size_t>((t.channel - 1) * n + k)] +=
          static_cast<float>(t.dc + t.volts * std::cos(t.harmonic * angle - lag));
    }
  }
  return raw;
}

}  // namespace orvella::testing
