// A project held in memory for the balance tests: a tach on channel 1, the
// response channels after it, and a small linear machine that produces the
// 1x readings of every run from an initial vibration, influence coefficients
// and the weights installed.
#pragma once

#include <cerrno>
#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "model/Project.h"
#include "model/Units.h"
#include "tests/support/MemoryFiles.h"

namespace orvella::testing {

using Cplx = std::complex<double>;

inline Cplx Polar(double mag, double degrees) {
  return std::polar(mag, degrees * kPi / 180.0);
}

using test::MemoryFiles;

struct TestProject {
  RecordingOperator ui;
  MemoryFiles files;
  FixedClock clock{{DateFromParts(2024, 3, 5, 14, 3, 9), 0}};
  Project m{ui, files, clock, "/prog"};
  RunState run;  // what the model shows as its run state

  TestProject(const TestProject&) = delete;  // the model refers to the members
  TestProject& operator=(const TestProject&) = delete;
  TestProject(int planes, int responseChannels) {
    m.AttachRunState(&run);
    SetProjectDefaults(m);
    auto& c = m.ProjectSetup.Channels;
    for (int ch = 2; ch <= 8; ++ch) {
      if (ch <= responseChannels + 1) {
        c.ChannelType[ch] = kAcceleration;
        c.ChannelName[ch] = "Brg " + std::to_string(ch);
        c.EUName[ch] = "g's";
        c.EUPerVolt[ch] = 10;
        c.FullScaleVolts[ch] = 5;
        c.Integration[ch] = 0;
      } else {
        c.ChannelType[ch] = kUnused;
      }
    }
    m.RunData.PlaneCount = static_cast<Integer>(planes);
    m.TachChannel = 1;
    m.ProjectPath = "/data/Fan";
    UpdateDerivedFactors(m);
    BuildOperationNames(m);
  }

  // Stores a 1x reading of run slot r on a channel, with speed and overall.
  void SetReading(int slot, int channel, Cplx v) {
    auto& r = m.RunData.Results[slot];
    r.RPM = 1800;
    r.Amp1x[channel] = static_cast<float>(std::abs(v));
    double deg = std::arg(v) * 180.0 / kPi;
    if (deg < 0) deg += 360;
    r.Phase1x[channel] = static_cast<float>(deg);
    r.Overall[channel] = static_cast<float>(std::abs(v) * 1.25);
  }

  void SetTrialWeight(int plane, int entry, float mass, float degrees) {
    m.RunData.TrialWeights[plane].Weight[static_cast<std::size_t>(entry)] = mass;
    m.RunData.TrialWeights[plane].Angle[static_cast<std::size_t>(entry)] = degrees;
  }

  void Keep(int plane, bool keep) {
    m.RunData.TrialWeights[plane].KeepTrialWeight = keep ? kTrue : kFalse;
  }
};

// A linear machine: reading of response position j = v0[j] + sum over planes
// of alpha[j][p] * installed weight of plane p.
struct LinearMachine {
  std::vector<Cplx> v0;                  // per position
  std::vector<std::vector<Cplx>> alpha;  // [position][plane]
  std::vector<Cplx> trial;               // trial weight per plane

  Cplx Reading(int j, const std::vector<Cplx>& installed) const {
    Cplx v = v0[static_cast<std::size_t>(j)];
    for (std::size_t p = 0; p < installed.size(); ++p)
      v += alpha[static_cast<std::size_t>(j)][p] * installed[p];
    return v;
  }

  // Records the initial run and the trial runs the way the procedure does:
  // a kept trial weight stays installed for the following runs. Returns the
  // weights installed after the last trial run.
  std::vector<Cplx> RecordTrialRuns(TestProject& t) const {
    const std::size_t planes = trial.size();
    std::vector<Cplx> installed(planes);
    for (std::size_t j = 0; j < v0.size(); ++j)
      t.SetReading(0, static_cast<int>(j) + 2, Reading(static_cast<int>(j), installed));
    for (std::size_t p = 0; p < planes; ++p) {
      installed[p] += trial[p];
      for (std::size_t j = 0; j < v0.size(); ++j)
        t.SetReading(static_cast<int>(p) + 1, static_cast<int>(j) + 2,
                     Reading(static_cast<int>(j), installed));
      const int plane = static_cast<int>(p) + 1;
      t.SetTrialWeight(plane, 0, static_cast<float>(std::abs(trial[p])),
                       static_cast<float>(std::arg(trial[p]) * 180.0 / kPi));
      if (t.m.RunData.TrialWeights[plane].KeepTrialWeight == 0) installed[p] -= trial[p];
    }
    return installed;
  }
};

inline Cplx AsCplx(RectVec v) {
  return {v.x, v.y};
}
inline Cplx AsCplx(PolarVec v) {
  return Polar(v.mag, v.deg);
}

}  // namespace orvella::testing
