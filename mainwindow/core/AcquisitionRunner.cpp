#include "AcquisitionRunner.h"

#include <chrono>

#include "AcquisitionCycle.h"
#include "BlockSource.h"
#include "Rotorsim.h"

namespace orvella {

namespace {

// The simulated analyser: a simulated machine behind the acquisition cycle,
// delivering a block each time a block's worth of time has passed.
class SimulatedAcquisition : public AcquisitionRunner {
 public:
  bool Start(Model& m) override {
    sim::MachineSpec spec;
    spec.rpm = 1800;
    spec.rpmJitter = 2;
    // One sensor on each response channel with the same unbalance response
    // and an influence per plane.
    for (int ch = 1; ch <= kChannels; ++ch) {
      const int type = m.ProjectSetup.Channels.ChannelType[ch];
      if (type == kTach || type == kUnused) continue;
      sim::SensorSpec s;
      s.channel = ch;
      s.initial = {0.5 * m.ProjectSetup.Channels.RangeHigh[ch] / 2.0, 60.0 + 10 * ch};
      for (int p = 1; p <= m.RunData.PlaneCount; ++p)
        s.influence.push_back({0.01 * m.ProjectSetup.Channels.RangeHigh[ch] / 2.0, 120.0 + 40 * p});
      s.noise = 0.002;
      spec.sensors.push_back(s);
    }
    spec.weights.assign(static_cast<std::size_t>(std::max<int>(1, m.RunData.PlaneCount)), {});
    machine_ = std::make_unique<sim::Rotorsim>(spec, sim::AnalyserSetupOf(m));
    source_ = std::make_unique<CallbackBlockSource>([this](std::span<float> raw) {
      const auto now = std::chrono::steady_clock::now();
      const auto period = std::chrono::duration<double>(machine_->BlockSeconds());
      if (now - last_ < period) return false;
      last_ = now;
      machine_->NextBlock(raw);
      return true;
    });
    cycle_ = std::make_unique<AcquisitionCycle>(m, *source_);
    last_ = std::chrono::steady_clock::now();
    return cycle_->Start();
  }
  bool Step(Model&) override { return cycle_ && cycle_->Step(); }
  void Stop(Model&) override {
    if (cycle_) cycle_->Stop();
  }

 private:
  std::unique_ptr<sim::Rotorsim> machine_;
  std::unique_ptr<CallbackBlockSource> source_;
  std::unique_ptr<AcquisitionCycle> cycle_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::unique_ptr<AcquisitionRunner> MakeAcquisitionRunner(Model& m) {
  (void)m;
  return std::make_unique<SimulatedAcquisition>();
}

}  // namespace orvella
