// Balancing a simulated machine a second time from stored influence
// coefficients: a whole trial-weight job measures the coefficients and
// stores them; later the rotor's unbalance changes, and one initial run with
// the stored coefficients gives corrections that remove most of the
// vibration.
#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <random>

#include "acquisition/core/AcquisitionCycle.h"
#include "balance/BalanceCalcs.h"
#include "balance/StoredCoefficients.h"
#include "mainwindow/core/RunRecording.h"
#include "mainwindow/core/SolutionChecks.h"
#include "model/Units.h"
#include "sim/Rotorsim.h"
#include "tests/support/MemoryFiles.h"

namespace orvella {
namespace {

constexpr double kDeg = 6.283185307179586 / 360;

using test::MemoryFiles;

using Cplx = std::complex<double>;

// Fixed influence of every plane on every sensor; the unbalance masses
// (per plane) set each sensor's initial vibration.
struct Rotor {
  std::vector<std::vector<sim::Vec>> influence;  // [sensor][plane]

  sim::MachineSpec Description(const std::vector<Cplx>& unbalance, double noise,
                               unsigned seed) const {
    sim::MachineSpec desc;
    desc.rpm = 1800;
    desc.seed = seed;
    for (std::size_t s = 0; s < influence.size(); ++s) {
      sim::SensorSpec sensor;
      sensor.channel = static_cast<int>(s) + 2;
      Cplx initial = 0;
      for (std::size_t p = 0; p < unbalance.size(); ++p) {
        const sim::Vec a = influence[s][p];
        sensor.influence.push_back(a);
        initial += std::polar(a.amp, a.deg * kDeg) * unbalance[p];
      }
      sensor.initial = {std::abs(initial), std::arg(initial) / kDeg};
      sensor.noise = noise * std::abs(initial);
      desc.sensors.push_back(sensor);
    }
    desc.weights.resize(unbalance.size());
    return desc;
  }
};

class Job {
 public:
  Job(int planes, int sensors) : planes_(planes) {
    m.AttachRunState(&run);
    SetProjectDefaults(m);
    m.ProjectPath = "/projects/rotor";
    auto& ch = m.ProjectSetup.Channels;
    for (int channel = 2; channel <= 8; ++channel) {
      if (channel - 2 >= sensors) {
        ch.ChannelType[channel] = kUnused;
        continue;
      }
      ch.ChannelType[channel] = kAcceleration;
      ch.Integration[channel] = 1;
      ch.EUPerVolt[channel] = 10;
      ch.FullScaleVolts[channel] = 5;
    }
    m.RunData.PlaneCount = static_cast<Integer>(planes);
    CheckOneTach(m);
    UpdateDerivedFactors(m);
    BuildOperationNames(m);
    SetStep(m, 0);
  }

  void Mount(const sim::MachineSpec& desc) {
    machine = std::make_unique<sim::Rotorsim>(desc, sim::AnalyserSetupOf(m));
  }

  void Run() {
    sim::Rotorsim& rotor = *machine;
    CallbackBlockSource source([&rotor](std::span<float> raw) {
      rotor.NextBlock(raw);
      return true;
    });
    AcquisitionCycle cycle(m, run, source);
    run.Switch(true);
    ASSERT_TRUE(cycle.Start());
    while (m.Run().AvgCount() < m.ProjectSetup.Analyzer.Averages) ASSERT_TRUE(cycle.Step());
    ASSERT_TRUE(SaveData(m, run).saved);
    run.AcquisitionStopped();
  }

  // Initial run, trial weight and trial run per plane (removed after), and
  // the trial solution.
  void TrialJob(BalanceSolution& solution) {
    Run();
    for (int p = 1; p <= planes_; ++p) {
      SetStep(m, +1);
      auto& tw = m.RunData.TrialWeights[p];
      tw.Weight[0] = 25;
      tw.Angle[0] = static_cast<float>(70 * p);
      tw.KeepTrialWeight = kFalse;
      machine->InstallWeight(p, 25, tw.Angle[0]);
      SetStep(m, +1);
      Run();
      ASSERT_TRUE(machine->RemoveWeight(p, 0));
    }
    SetStep(m, +1);
    ASSERT_TRUE(CheckSolutionData(m));
    ASSERT_TRUE(CalcBalanceSolution(m, solution));
  }

  RecordingOperator ui;
  MemoryFiles files;
  FixedClock clock{{DateFromParts(2024, 6, 1, 12, 0, 0), 0}};
  Project m{ui, files, clock, "/programs"};
  RunState run;  // attached in the constructor
  std::unique_ptr<sim::Rotorsim> machine;

 private:
  int planes_;
};

TEST(StoredCoefficientsJob, OneRunRebalancesAfterTheUnbalanceChanges) {
  struct Case {
    int planes, sensors;
    double noise;
    unsigned seed;
  } cases[] = {{1, 2, 0.0, 31}, {2, 3, 0.0, 32}, {2, 4, 0.03, 33}, {3, 4, 0.02, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.planes << " planes, " << c.sensors << " sensors");
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> angle(0, 360), influence(0.004, 0.02), mass(10, 30);
    Rotor rotor;
    for (int s = 0; s < c.sensors; ++s) {
      rotor.influence.emplace_back();
      for (int p = 0; p < c.planes; ++p)
        rotor.influence.back().push_back({influence(random), angle(random)});
    }
    auto unbalance = [&] {
      std::vector<Cplx> u;
      for (int p = 0; p < c.planes; ++p)
        u.push_back(std::polar(mass(random), angle(random) * kDeg));
      return u;
    };

    // The first job measures the coefficients; they go through the file.
    Job first(c.planes, c.sensors);
    first.Mount(rotor.Description(unbalance(), c.noise, c.seed));
    BalanceSolution trial;
    first.TrialJob(trial);
    if (HasFatalFailure()) return;
    const std::string text =
        CoefficientsText(CoefficientsOfSolution(first.m, trial, first.clock.Now().date));
    const StoredCoefficients stored = ParseCoefficientsText(text);

    // Months later the unbalance is another; one initial run and the stored
    // coefficients balance it.
    Job second(c.planes, c.sensors);
    second.Mount(rotor.Description(unbalance(), c.noise, c.seed + 100));
    second.Run();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SpeedQuestion(second.m, stored), "");
    BalanceSolution solution;
    ASSERT_TRUE(CalcStoredSolution(second.m, stored, solution))
        << (second.ui.messages.empty() ? "" : second.ui.messages.back());
    for (int p = 1; p <= c.planes; ++p)
      second.machine->InstallWeight(p, solution.Corrections[p].mag, solution.Corrections[p].deg);
    second.m.RunData.CurrentStep = static_cast<Integer>(2 * c.planes + 2);  // the trim run
    second.Run();
    if (HasFatalFailure()) return;
    const auto& initial = second.m.RunData.Results[0];
    const auto& trim = second.m.RunData.Results[c.planes + 1];
    for (int ch = 2; ch < 2 + c.sensors; ++ch)
      EXPECT_LE(trim.Amp1x[ch], 0.10 * initial.Amp1x[ch])
          << "channel " << ch << ": " << initial.Amp1x[ch] << " -> " << trim.Amp1x[ch];

    // The trim solution follows from the same coefficients.
    second.run.SetTrimMode(true);
    BalanceSolution trimSolution;
    ASSERT_TRUE(CalcStoredSolution(second.m, stored, trimSolution));
    for (int p = 1; p <= c.planes; ++p)
      EXPECT_LT(trimSolution.Corrections[p].mag, 0.2 * solution.Corrections[p].mag) << p;
  }
}

}  // namespace
}  // namespace orvella
