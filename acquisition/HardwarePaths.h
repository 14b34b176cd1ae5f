// The block source of the acquisition cycle for the project's hardware:
// the front-end path for Hardware 0 and 1, the acquisition-object path for
// 2..6, chosen anew at every start.
#pragma once

#include "BlockSource.h"
#include "DevicePath.h"
#include "FrontEndPath.h"

namespace orvella {

class HardwarePaths : public BlockSource {
 public:
  HardwarePaths(FrontEndSource& frontEnd, DevicePath& devices)
      : frontEnd_(frontEnd), deviceSource_(devices) {}

  long Start(Model& m) override;
  bool ShowsOwnFailure() const override;
  PollResult Poll(Model& m, std::span<float> raw) override;
  void Stop(Model& m) override;

  static bool IsFrontEnd(long hardware) { return hardware == 0 || hardware == 1; }
  // The status the last Start returned (0 success).
  long LastStartStatus() const { return lastStatus_; }

 private:
  FrontEndSource& frontEnd_;
  DeviceBlockSource deviceSource_;
  BlockSource* active_ = nullptr;
  long lastStatus_ = 0;
};

}  // namespace orvella
