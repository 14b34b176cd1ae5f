#include "mainwindow/core/AcquisitionRunner.h"

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/HardwarePaths.h"
#include "mainwindow/core/AcquisitionControl.h"
#include "mainwindow/core/SimulatedMachine.h"

namespace orvella {

namespace {

// The cycle over the hardware paths. The paths and the open device
// survive every acquisition; only the cycle is made anew at each start.
class HardwareAcquisition : public AcquisitionRunner {
 public:
  HardwareAcquisition(Project& m, HardwareParts parts)
      : parts_(std::move(parts)),
        frontEnd_(*parts_.frontEnd, events_),
        devices_(m, parts_.environment, *parts_.selector, *parts_.commands, events_),
        paths_(frontEnd_, devices_) {}

  bool Start(Project& m) override {
    if (parts_.machine) {
      parts_.machine->FitProject(m);
      if (HardwarePaths::IsFrontEnd(m.ProjectSetup.Analyzer.Hardware)) FeedFrontEnd();
    }
    cycle_ = std::make_unique<AcquisitionCycle>(m, *run_, paths_, hooks_);
    return cycle_->Start();
  }
  bool Step(Project&) override { return cycle_ && cycle_->Step(); }
  void Stop(Project&) override {
    if (cycle_) cycle_->Stop();
  }
  void SaveDeviceConfig(Project&) override {
    if (devices_.OpenSet()) devices_.SaveDeviceConfig();
  }
  void Release(Project& m) override { paths_.Release(m); }
  void CloseDevices(Project&) override { devices_.SaveAcqAndClose(); }
  void ForgetDeviceConfig(Project&) override { devices_.ForgetDeviceConfig(); }
  void SetRunState(RunState& run) override { run_ = &run; }
  void ReinitHardware() override { devices_.SetReinit(true); }
  SignalQuality Quality() const override { return cycle_ ? cycle_->Quality() : SignalQuality{}; }
  std::string DeviceInUse(Project& m) override {
    if (HardwarePaths::IsFrontEnd(m.ProjectSetup.Analyzer.Hardware)) return {};
    return devices_.DeviceInUse();
  }
  bool SelectDevice(Project& m) override {
    if (HardwarePaths::IsFrontEnd(m.ProjectSetup.Analyzer.Hardware)) return false;
    return devices_.SelectDevice() == 0;
  }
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
    // Deliberately not reported: a library without the simulation control
    // is real hardware, and a missing library is told by the start.
    (void)Guarded<FrontEndError>([&] {
      using SetFeed = void (*)(void (*)(void*, double, std::int32_t, float*), void*);
      auto set = reinterpret_cast<SetFeed>(lib->Symbol("CorvSim_SetFeed"));
      set(
          [](void* user, double rate, std::int32_t size, float* block) {
            static_cast<SimulatedMachine*>(user)->NextBlock(
                rate, size, std::span<float>(block, static_cast<std::size_t>(size) * 8));
          },
          parts_.machine);
    });
  }

  RunState ownRun_;  // until the owner gives its own
  RunState* run_ = &ownRun_;
  HardwareParts parts_;
  ModelDeviceEvents events_;
  FrontEndSource frontEnd_;
  DevicePath devices_;
  HardwarePaths paths_;
  AcquisitionHooks* hooks_ = nullptr;
  std::unique_ptr<AcquisitionCycle> cycle_;
};

}  // namespace

std::unique_ptr<AcquisitionRunner> MakeHardwareAcquisition(Project& m, HardwareParts parts) {
  return std::make_unique<HardwareAcquisition>(m, std::move(parts));
}

HardwareParts DesktopHardwareParts(DeviceSelector& selector, SimulatedMachine& machine) {
  HardwareParts parts;
  parts.frontEnd = std::make_unique<DlFrontEndLibrary>();
  parts.environment = std::make_shared<acqlink::Environment>();
  parts.machine = &machine;
  parts.environment->feed = [machine = parts.machine](double rate, int scans,
                                                      std::span<float> block) {
    machine->NextBlock(rate, scans, block);
  };
  parts.selector = &selector;
  parts.commands = std::make_unique<SpawnRunner>();
  return parts;
}

}  // namespace orvella
