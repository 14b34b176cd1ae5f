// The main window's side of the acquisition cycle, recorded for tests.
#pragma once

#include <string>
#include <vector>

#include "acquisition/core/AcquisitionCycle.h"

namespace orvella::test {

class RecordingAcquisitionHooks : public AcquisitionHooks {
 public:
  void SetBusy(bool b) override { busy.push_back(b); }
  void SwitchedOff() override { ++switchedOff; }
  void RefreshControls() override { ++refreshes; }
  void IcpCharging(const std::string& text, bool visible) override {
    if (visible) icp.push_back(text);
    icpVisible = visible;
  }
  // Whether the busy pointer shows now.
  bool Busy() const { return !busy.empty() && busy.back(); }

  std::vector<bool> busy;  // every change of the busy pointer, in order
  int switchedOff = 0;
  int refreshes = 0;
  std::vector<std::string> icp;  // the sensor-supply counts shown
  bool icpVisible = false;
};

}  // namespace orvella::test
