/*
 * Forwards each block-source call to the path the hardware's profile names, chosen again at every
 * Start. With no active path, Poll returns None, Stop does nothing and ShowsOwnFailure is false.
 */
#include "HardwarePaths.h"

namespace orvella {

long HardwarePaths::Start(Model& m) {
  switch (HardwareProfileOf(m.ProjectSetup.Analyzer.Hardware).path) {
    case AcquisitionPath::FrontEnd:
      active_ = &frontEnd_;
      break;
    case AcquisitionPath::DeviceObject:
      active_ = &deviceSource_;
      break;
    case AcquisitionPath::None:
      active_ = nullptr;
      lastStatus_ = -1;  // no such hardware: nothing to start
      return lastStatus_;
  }
  // LastStartStatus reports this value.
  lastStatus_ = active_->Start(m);
  return lastStatus_;
}

bool HardwarePaths::ShowsOwnFailure() const {
  return active_ != nullptr && active_->ShowsOwnFailure();
}

PollResult HardwarePaths::Poll(Model& m, std::span<float> raw) {
  return active_ != nullptr ? active_->Poll(m, raw) : PollResult::None;
}

void HardwarePaths::Stop(Model& m) {
  if (active_ != nullptr) active_->Stop(m);
}

}  // namespace orvella
