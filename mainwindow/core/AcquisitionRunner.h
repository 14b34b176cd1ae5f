// The seam between the main window and the acquisition cycle. The window
// starts the cycle 500 ms after the switch goes on and then steps it from
// its event loop, one polling pass per timer tick, until Step returns
// false; there is no loop of its own and no nested event loop.
#pragma once

#include <memory>

#include "ProjectModel.h"

namespace orvella {

class AcquisitionRunner {
 public:
  virtual ~AcquisitionRunner() = default;
  // wwStart: sets up the hardware for the project and starts acquiring.
  // False when acquisition could not start (AcquisitionOn is then clear).
  virtual bool Start(Model& m) = 0;
  // One polling pass (at most one block). False once the cycle has ended
  // because AcquisitionOn was cleared.
  virtual bool Step(Model& m) = 0;
  // Shutdown with acquisition on: stops the hardware at once.
  virtual void Stop(Model& m) = 0;
  // Shutdown: writes the device configuration when a device exists, then
  // releases the acquisition objects.
  virtual void SaveDeviceConfig(Model& m) { (void)m; }
  virtual void Release(Model& m) { (void)m; }
  // The project or the hardware changed: close an open device set.
  virtual void CloseDevices(Model& m) { (void)m; }
};

// A cycle with no hardware behind it: it starts, delivers no blocks and
// ends when the switch goes off. Used until an analyser path is plugged in.
class IdleAcquisition : public AcquisitionRunner {
 public:
  bool Start(Model& m) override { return m.AcquisitionOn != 0; }
  bool Step(Model& m) override { return m.AcquisitionOn != 0; }
  void Stop(Model&) override {}
};

// The runner the desktop program uses: the acquisition cycle fed by the
// simulated machine, at the real block rate.
std::unique_ptr<AcquisitionRunner> MakeAcquisitionRunner(Model& m);

}  // namespace orvella
