// The program's own hardware paths over the acquisition-object library on
// stepped time, fed by a simulated machine and answered without windows or
// outside programs: what a test or a screenshot tool gives the main window
// in place of the desktop's real-time hardware.
#pragma once

#include <memory>
#include <string>

#include "mainwindow/core/AcquisitionRunner.h"
#include "mainwindow/core/SimulatedMachine.h"

namespace orvella {

// The runner is made for the window's own model when it is first used;
// devicesFile keeps the configured devices, selector picks one.
std::unique_ptr<AcquisitionRunner> SteppedHardwareRunner(SimulatedMachine& machine,
                                                         DeviceSelector& selector,
                                                         std::string devicesFile);

}  // namespace orvella
