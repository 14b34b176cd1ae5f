// A simulated machine with 1 to 3 planes and 2 to 4 sensors is balanced by
// walking the procedure on the project model: initial run; per plane its
// trial weight, the trial run, and the weight kept or removed as the plane's
// flag says; the trial solution; the corrections installed; the trim run.
#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <random>

#include "acquisition/core/AcquisitionCycle.h"
#include "balance/BalanceCalcs.h"
#include "mainwindow/core/RunRecording.h"
#include "mainwindow/core/SolutionChecks.h"
#include "model/Units.h"
#include "sim/Rotorsim.h"
#include "tests/support/MemoryFiles.h"

namespace orvella {
namespace {

constexpr double kDeg = 6.283185307179586 / 360;

using test::MemoryFiles;

struct Case {
  int planes;
  int sensors;
  double noise;            // RMS noise as a fraction of each sensor's initial 1x
  double requiredDrop;     // fraction by which every sensor's 1x must fall
  std::vector<bool> keep;  // KeepTrialWeight per plane
  unsigned seed;
};

// A machine whose initial vibration comes from unbalance masses in its
// planes, so the planes can cancel it; random influence of every plane on
// every sensor.
sim::MachineSpec MakeMachine(const Case& c) {
  std::mt19937 random(c.seed);
  std::uniform_real_distribution<double> angle(0, 360);
  std::uniform_real_distribution<double> influence(0.004, 0.02);
  std::uniform_real_distribution<double> mass(10, 30);
  sim::MachineSpec machineDesc;
  machineDesc.rpm = 1800;
  machineDesc.seed = c.seed;
  std::vector<std::complex<double>> unbalance;
  for (int p = 0; p < c.planes; ++p)
    unbalance.push_back(std::polar(mass(random), angle(random) * kDeg));
  for (int s = 0; s < c.sensors; ++s) {
    sim::SensorSpec sensor;
    sensor.channel = s + 2;
    std::complex<double> initial = 0;
    for (int p = 0; p < c.planes; ++p) {
      const sim::Vec alpha{influence(random), angle(random)};
      sensor.influence.push_back(alpha);
      initial += std::polar(alpha.amp, alpha.deg * kDeg) * unbalance[static_cast<std::size_t>(p)];
    }
    sensor.initial = {std::abs(initial), std::arg(initial) / kDeg};
    sensor.noise = c.noise * std::abs(initial);
    machineDesc.sensors.push_back(sensor);
  }
  machineDesc.weights.resize(static_cast<std::size_t>(c.planes));
  return machineDesc;
}

class Procedure {
 public:
  explicit Procedure(const Case& c) : c_(c) {
    SetProjectDefaults(m);
    m.ProjectPath = "/projects/rotor";
    auto& ch = m.ProjectSetup.Channels;
    // A mix of sensor kinds and integrations on channels 2..5.
    const Integer types[] = {kAcceleration, kVelocity, kDisplacement, kAcceleration};
    const Integer integrations[] = {2, 0, 0, 1};
    for (int s = 0; s < 7; ++s) {
      const int channel = s + 2;
      if (s >= c.sensors) {
        ch.ChannelType[channel] = kUnused;
        continue;
      }
      ch.ChannelType[channel] = types[s];
      ch.Integration[channel] = integrations[s];
      ch.EUPerVolt[channel] = 10;
      ch.FullScaleVolts[channel] = 5;
    }
    m.RunData.PlaneCount = static_cast<Integer>(c.planes);
    CheckOneTach(m);
    UpdateDerivedFactors(m);
    BuildOperationNames(m);
    SetStep(m, 0);  // a fresh procedure on the initial run
    machine_ = std::make_unique<sim::Rotorsim>(MakeMachine(c), sim::AnalyserSetupOf(m));
  }

  // Acquires a full average on the current step and saves it.
  void Run() {
    sim::Rotorsim& machine = *machine_;
    CallbackBlockSource source([&machine](std::span<float> raw) {
      machine.NextBlock(raw);
      return true;
    });
    m.AttachRunState(&run);
    AcquisitionCycle cycle(m, run, source);
    run.Switch(true);
    ASSERT_TRUE(cycle.Start());
    while (run.AvgCount() < m.ProjectSetup.Analyzer.Averages) ASSERT_TRUE(cycle.Step());
    ASSERT_TRUE(SaveData(m, run).saved);
    run.AcquisitionStopped();
    EXPECT_FALSE(cycle.Step());
  }

  void Walk() {
    const int planes = c_.planes;
    ASSERT_EQ(m.RunData.CurrentStep, 0);
    Run();
    for (int p = 1; p <= planes; ++p) {
      SetStep(m, +1);  // trial weight p
      const float mass = 20;
      const float angle = static_cast<float>(40 * p);
      auto& tw = m.RunData.TrialWeights[p];
      tw.Weight[0] = mass;
      tw.Angle[0] = angle;
      tw.KeepTrialWeight = c_.keep[static_cast<std::size_t>(p - 1)] ? kTrue : kFalse;
      machine_->InstallWeight(p, mass, angle);
      SetStep(m, +1);  // trial run p
      ASSERT_EQ(m.RunData.CurrentStep, 2 * p);
      Run();
      if (!tw.KeepTrialWeight) {
        ASSERT_TRUE(machine_->RemoveWeight(p, 0));
      }
    }
    SetStep(m, +1);  // trial solution
    ASSERT_EQ(m.RunData.CurrentStep, 2 * planes + 1);
    run.SetTrimMode(false);
    ASSERT_TRUE(CheckSolutionData(m)) << (ui.messages.empty() ? "" : ui.messages.back());
    BalanceSolution solution;
    ASSERT_TRUE(CalcBalanceSolution(m, solution))
        << (ui.messages.empty() ? "" : ui.messages.back());
    for (int p = 1; p <= planes; ++p)
      machine_->InstallWeight(p, solution.Corrections[p].mag, solution.Corrections[p].deg);
    SetStep(m, +1);  // trim run
    ASSERT_EQ(m.RunData.CurrentStep, 2 * planes + 2);
    Run();
  }

  RecordingOperator ui;
  MemoryFiles files;
  FixedClock clock{{DateFromParts(2024, 6, 1, 12, 0, 0), 0}};
  Project m{ui, files, clock, "/programs"};
  RunState run;

 private:
  Case c_;
  std::unique_ptr<sim::Rotorsim> machine_;
};

TEST(BalanceEndToEnd, TheTrimRunShowsTheMachineBalanced) {
  const Case cases[] = {
      {1, 2, 0.0, 0.95, {true}, 11},
      {1, 4, 0.0, 0.95, {false}, 12},
      {2, 2, 0.0, 0.95, {true, false}, 13},
      {2, 3, 0.0, 0.95, {false, true}, 14},
      {3, 3, 0.0, 0.95, {true, true, false}, 15},
      {3, 4, 0.0, 0.95, {false, false, false}, 16},
      {1, 3, 0.05, 0.80, {false}, 21},
      {2, 4, 0.05, 0.80, {true, false}, 22},
      {3, 4, 0.05, 0.80, {true, true, true}, 23},
      {3, 3, 0.05, 0.80, {false, true, false}, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.planes << " planes, " << c.sensors << " sensors, noise " << c.noise);
    Procedure procedure(c);
    procedure.Walk();
    if (::testing::Test::HasFatalFailure()) return;
    const auto& initial = procedure.m.RunData.Results[0];
    const auto& trim = procedure.m.RunData.Results[c.planes + 1];
    for (int s = 0; s < c.sensors; ++s) {
      const int ch = s + 2;
      ASSERT_GT(initial.Amp1x[ch], 0) << ch;
      EXPECT_LE(trim.Amp1x[ch], (1 - c.requiredDrop) * initial.Amp1x[ch])
          << "channel " << ch << ": " << initial.Amp1x[ch] << " -> " << trim.Amp1x[ch];
    }
    EXPECT_NEAR(trim.RPM, 1800, 1);
  }
}

}  // namespace
}  // namespace orvella
