#include "AcquisitionRunner.h"

#include <chrono>

#include "AcquisitionCycle.h"
#include "BlockSource.h"
#include "HardwarePaths.h"
#include "Rotorsim.h"
#include "SimulatedMachine.h"

namespace orvella {

namespace {

// The simulated analyser: a simulated machine behind the acquisition cycle,
// delivering a block each time a block's worth of time has passed.
class SimulatedAcquisition : public AcquisitionRunner {
 public:
  bool Start(Model& m) override {
    sim::MachineSpec machineDesc;
    machineDesc.rpm = 1800;
    machineDesc.rpmJitter = 2;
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
      machineDesc.sensors.push_back(s);
    }
    machineDesc.weights.assign(static_cast<std::size_t>(std::max<int>(1, m.RunData.PlaneCount)), {});
    machine_ = std::make_unique<sim::Rotorsim>(machineDesc, sim::AnalyserSetupOf(m));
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

// The cycle over the hardware paths. The paths and the open device
// survive every acquisition; only the cycle is made anew at each start.
class HardwareAcquisition : public AcquisitionRunner {
 public:
  HardwareAcquisition(Model& m, HardwareParts parts)
      : parts_(std::move(parts)),
        frontEnd_(*parts_.frontEnd),
        devices_(m, parts_.environment, *parts_.selector, *parts_.commands),
        paths_(frontEnd_, devices_) {}

  bool Start(Model& m) override {
    if (parts_.machine) {
      parts_.machine->FitProject(m);
      if (HardwarePaths::IsFrontEnd(m.ProjectSetup.Analyzer.Hardware)) FeedFrontEnd();
    }
    cycle_ = std::make_unique<AcquisitionCycle>(m, paths_, hooks_);
    return cycle_->Start();
  }
  bool Step(Model&) override { return cycle_ && cycle_->Step(); }
  void Stop(Model&) override {
    if (cycle_) cycle_->Stop();
  }
  void SaveDeviceConfig(Model&) override {
    if (devices_.OpenSet()) devices_.SaveDeviceConfig();
  }
  void Release(Model& m) override {
    devices_.ReleaseDevice();
    frontEnd_.stop_THist(m);
  }
  void CloseDevices(Model&) override { devices_.SaveAcqAndClose(); }
  void ForgetDeviceConfig(Model&) override { devices_.ForgetDeviceConfig(); }
  void SetHooks(AcquisitionHooks* hooks) override {
    hooks_ = hooks;
    frontEnd_.SetHooks(hooks);
    devices_.SetHooks(hooks);
  }

 private:
  // The simulated front-end library reads the shared machine; a library
  // without the simulation control (real hardware) is left as it is, and a
  // missing library is reported by the path's own start.
  void FeedFrontEnd() {
    auto* lib = dynamic_cast<DlFrontEndLibrary*>(parts_.frontEnd.get());
    if (!lib) return;
    try {
      using SetFeed = void (*)(void (*)(void*, double, std::int32_t, float*), void*);
      auto set = reinterpret_cast<SetFeed>(lib->Symbol("CorvSim_SetFeed"));
      set(
          [](void* user, double rate, std::int32_t size, float* block) {
            static_cast<SimulatedMachine*>(user)->NextBlock(
                rate, size, std::span<float>(block, static_cast<std::size_t>(size) * 8));
          },
          parts_.machine);
    } catch (const FrontEndError&) {
    }
  }

  HardwareParts parts_;
  FrontEndSource frontEnd_;
  DevicePath devices_;
  HardwarePaths paths_;
  AcquisitionHooks* hooks_ = nullptr;
  std::unique_ptr<AcquisitionCycle> cycle_;
};

}  // namespace

std::unique_ptr<AcquisitionRunner> MakeAcquisitionRunner(Model& m) {
  (void)m;
  return std::make_unique<SimulatedAcquisition>();
}

}  // namespace orvella

namespace orvella {

std::unique_ptr<AcquisitionRunner> MakeHardwareAcquisition(Model& m, HardwareParts parts) {
  return std::make_unique<HardwareAcquisition>(m, std::move(parts));
}

HardwareParts DesktopHardwareParts(DeviceSelector& selector) {
  HardwareParts parts;
  parts.frontEnd = std::make_unique<DlFrontEndLibrary>();
  parts.environment = std::make_shared<acqlink::Environment>();
  parts.machine = &SharedMachine();
  parts.environment->feed = [machine = parts.machine](double rate, int scans,
                                                      std::span<float> block) {
    machine->NextBlock(rate, scans, block);
  };
  parts.selector = &selector;
  parts.commands = std::make_unique<SpawnRunner>();
  return parts;
}

}  // namespace orvella
