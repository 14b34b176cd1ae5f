/*
 * Sends the acquisition cycle's calls to one of two block sources, picked at each Start from the
 * hardware profile's path. Poll, Stop, ShowsOwnFailure and Notes then go to that source, and a
 * profile with no path leaves none active.
 */
#include "acquisition/core/HardwarePaths.h"

namespace orvella {

DeviceResult HardwarePaths::Start(Project& m) {
  const long hardware = m.ProjectSetup.Analyzer.Hardware;
  switch (HardwareProfileOf(hardware).path) {
    case AcquisitionPath::FrontEnd:
      active_ = &frontEnd_;
      break;
    case AcquisitionPath::DeviceObject:
      active_ = &deviceSource_;
      break;
    // Logs the failure here and clears active_, so a later Poll returns None and Stop does nothing
    // until the next Start.
    case AcquisitionPath::None: {
      active_ = nullptr;
      auto none =
          DeviceResult::Failed(-1, "no analyser path for Hardware " + std::to_string(hardware));
      devices_.Events().Logged(none);
      lastStatus_ = none.status();
      return none;
    }
  }
  auto started = active_->Start(m);
  lastStatus_ = started.status();
  return started;
}

bool HardwarePaths::ShowsOwnFailure() const {
  return active_ != nullptr && active_->ShowsOwnFailure();
}

PollResult HardwarePaths::Poll(Project& m, std::span<float> raw) {
  return active_ != nullptr ? active_->Poll(m, raw) : PollResult::None;
}

void HardwarePaths::Stop(Project& m) {
  if (active_ != nullptr) active_->Stop(m);
}

// The front end is stopped whichever path was active last.
void HardwarePaths::Release(Project& m) {
  devices_.ReleaseDevice();
  frontEnd_.stop_THist(m);
}

}  // namespace orvella
