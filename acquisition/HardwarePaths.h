// The block source of the acquisition cycle for the project's hardware:
// the front-end path or the acquisition-object path, as the hardware's
// profile says, chosen anew at every start.
#pragma once

#include "BlockSource.h"
#include "DevicePath.h"
#include "FrontEndPath.h"
#include "HardwareProfile.h"

namespace orvella {

class HardwarePaths : public BlockSource {
 public:
  HardwarePaths(FrontEndSource& frontEnd, DevicePath& devices)
      : frontEnd_(frontEnd), deviceSource_(devices) {}

  long Start(Model& m) override;
  bool ShowsOwnFailure() const override;
  PollResult Poll(Model& m, std::span<float> raw) override;
  void Stop(Model& m) override;

  static bool IsFrontEnd(long hardware) { return HardwareProfileOf(hardware).FrontEnd(); }
  // The status the last Start returned (0 success).
  long LastStartStatus() const { return lastStatus_; }

 private:
  FrontEndSource& frontEnd_;
  DeviceBlockSource deviceSource_;
  BlockSource* active_ = nullptr;
  long lastStatus_ = 0;
};

}  // namespace orvella
