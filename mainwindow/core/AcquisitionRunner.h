// The seam between the main window and the acquisition cycle. The window
// starts the cycle 500 ms after the switch goes on and then steps it from
// its event loop, one polling pass per timer tick, until Step returns
// false; there is no loop of its own and no nested event loop.
#pragma once

#include <memory>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/DeviceSelection.h"
#include "acquisition/core/FrontEndPath.h"
#include "acquisition/core/RunAndWait.h"
#include "model/Project.h"
#include "sim/acqlink/acqlink.h"

namespace orvella {

class AcquisitionRunner {
 public:
  virtual ~AcquisitionRunner() = default;
  // wwStart: sets up the hardware for the project and starts acquiring.
  // False when acquisition could not start (Run().AcquisitionOn is then
  // clear).
  virtual bool Start(Project& m) = 0;
  // One polling pass (at most one block). False once the cycle has ended
  // because Run().AcquisitionOn was cleared.
  virtual bool Step(Project& m) = 0;
  // Shutdown with acquisition on: stops the hardware at once.
  virtual void Stop(Project& m) = 0;
  // Shutdown: writes the device configuration when a device exists, then
  // releases the acquisition objects.
  virtual void SaveDeviceConfig(Project& m) { (void)m; }
  virtual void Release(Project& m) { (void)m; }
  // A project is created or opened: close an open device set (its
  // configuration written first).
  virtual void CloseDevices(Project& m) { (void)m; }
  // The configured Hardware changed: the remembered device is forgotten.
  virtual void ForgetDeviceConfig(Project& m) { CloseDevices(m); }
  // The window's side of the cycle (busy pointer, ICP notice, controls).
  virtual void SetHooks(AcquisitionHooks* hooks) { (void)hooks; }
  // The run state of the runner's owner, which the cycle reports to; given
  // before the first Start.
  virtual void SetRunState(RunState& run) { (void)run; }
  // The next start re-initialises the hardware and waits for the sensor
  // supplies (a changed supply or high-pass setting).
  virtual void ReinitHardware() {}
  // The signals of the blocks in the running average.
  virtual SignalQuality Quality() const { return {}; }
  // The device acquisition uses (hardware 2..6): the open one, else the
  // one remembered for the next start; "" when there is none (the
  // selection asks at the start) or the hardware has no devices.
  virtual std::string DeviceInUse(Project& m) {
    (void)m;
    return {};
  }
  // Select Device...: the selection window now; the device chosen is
  // opened and remembered. False when nothing was chosen (the open and the
  // remembered device are left as they were).
  virtual bool SelectDevice(Project& m) {
    (void)m;
    return false;
  }
};

// A cycle with no hardware behind it: it starts, delivers no blocks and
// ends when the switch goes off. Used until an analyser path is plugged in.
class IdleAcquisition : public AcquisitionRunner {
 public:
  bool Start(Project& m) override { return m.Run().AcquisitionOn() != 0; }
  bool Step(Project& m) override { return m.Run().AcquisitionOn() != 0; }
  void Stop(Project&) override {}
};

// What the hardware paths are built from; kept for the whole process.
struct HardwareParts {
  std::unique_ptr<FrontEndLibrary> frontEnd;
  std::shared_ptr<acqlink::Environment> environment;
  DeviceSelector* selector = nullptr;
  std::unique_ptr<CommandRunner> commands;
  // The simulated machine behind the simulated libraries, fitted to the
  // project at every start; null when real analysers stand behind them.
  class SimulatedMachine* machine = nullptr;
};

// The acquisition cycle fed by the project's hardware path: the front-end
// library for Hardware 0 and 1, the acquisition-object library for 2..6.
std::unique_ptr<AcquisitionRunner> MakeHardwareAcquisition(Project& m, HardwareParts parts);

// The parts the desktop program uses: libcorv.so opened by name, the
// acquisition library in real time, both fed by machine (owned by the
// program), and the configuration utility started as a process. The
// selector shows the device selection window.
HardwareParts DesktopHardwareParts(DeviceSelector& selector, SimulatedMachine& machine);

}  // namespace orvella
