// The block source of the acquisition cycle for the project's hardware:
// the front-end path or the acquisition-object path, as the hardware's
// profile says, chosen anew at every start.
#pragma once

#include "acquisition/core/BlockSource.h"
#include "acquisition/core/DevicePath.h"
#include "acquisition/core/FrontEndPath.h"
#include "model/HardwareProfile.h"

namespace orvella {

class HardwarePaths : public BlockSource {
 public:
  HardwarePaths(FrontEndSource& frontEnd, DevicePath& devices)
      : frontEnd_(frontEnd), devices_(devices), deviceSource_(devices) {}

  DeviceResult Start(Project& m) override;
  bool ShowsOwnFailure() const override;
  PollResult Poll(Project& m, std::span<float> raw) override;
  void Stop(Project& m) override;
  const BlockNotes* Notes() const override {
    return active_ != nullptr ? active_->Notes() : nullptr;
  }
  // The teardown at exit (or when a command ends early): the open devices
  // closed and the front end's time history stopped and released.
  void Release(Project& m);

  static bool IsFrontEnd(long hardware) { return HardwareProfileOf(hardware).FrontEnd(); }
  // The status the last Start returned (0 success).
  long LastStartStatus() const { return lastStatus_; }

 private:
  FrontEndSource& frontEnd_;
  DevicePath& devices_;
  DeviceBlockSource deviceSource_;
  BlockSource* active_ = nullptr;
  long lastStatus_ = 0;
};

}  // namespace orvella
