/*
 * Returns an acquisition runner that builds the program's hardware acquisition only on first use,
 * for the project passed to that call. Deferred holds a factory and forwards every runner call to
 * the runner it makes. Hooks and run state given earlier are handed to that runner once it exists.
 * The factory wires a stepping-time environment whose blocks come from the simulated machine, the
 * given device selector and devices file, and a command runner that fails.
 */
#include "tests/mainwindow/SteppedHardware.h"

#include <functional>

#include "sim/acqlink/acqlink.h"
#include "tests/support/RecordingRunner.h"

namespace orvella {

namespace {

struct Deferred : AcquisitionRunner {
  std::function<std::unique_ptr<AcquisitionRunner>(Project&)> make;
  std::unique_ptr<AcquisitionRunner> inner;
  AcquisitionHooks* hooks = nullptr;
  RunState* run = nullptr;
  // The first call creates the inner runner; later calls reuse it, whatever project they pass.
  AcquisitionRunner& In(Project& m) {
    if (!inner) {
      inner = make(m);
      inner->SetHooks(hooks);
      if (run) inner->SetRunState(*run);
    }
    return *inner;
  }
  bool Start(Project& m) override { return In(m).Start(m); }
  bool Step(Project& m) override { return In(m).Step(m); }
  void Stop(Project& m) override { In(m).Stop(m); }
  void SaveDeviceConfig(Project& m) override { In(m).SaveDeviceConfig(m); }
  void Release(Project& m) override { In(m).Release(m); }
  void CloseDevices(Project& m) override { In(m).CloseDevices(m); }
  // SetHooks and SetRunState only record; the recorded values reach the inner runner only when it
  // is created.
  void SetHooks(AcquisitionHooks* h) override { hooks = h; }
  void SetRunState(RunState& r) override { run = &r; }
};

}  // namespace

std::unique_ptr<AcquisitionRunner> SteppedHardwareRunner(SimulatedMachine& machine,
                                                         DeviceSelector& selector,
                                                         std::string devicesFile) {
  auto deferred = std::make_unique<Deferred>();
  // Machine and selector are captured by reference and must outlive the runner; devicesFile is
  // copied.
  deferred->make = [&machine, &selector, devicesFile](Project& m) {
    HardwareParts parts;
    parts.frontEnd = std::make_unique<DlFrontEndLibrary>("libcorv-never-loaded.so");
    parts.environment = std::make_shared<acqlink::Environment>();
    parts.environment->devicesPath = devicesFile;
    parts.environment->time = std::make_shared<acqlink::SteppingTime>(0.05);
    parts.environment->feed = [&machine](double rate, int scans, std::span<float> block) {
      machine.NextBlock(rate, scans, block);
    };
    parts.selector = &selector;
    auto programs = std::make_unique<test::RecordingRunner>();
    programs->result = -1;  // no outside program can be run
    parts.commands = std::move(programs);
    parts.machine = &machine;
    return MakeHardwareAcquisition(m, std::move(parts));
  };
  return deferred;
}

}  // namespace orvella
