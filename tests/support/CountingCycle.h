// An acquisition runner with no hardware for window tests: it counts what
// the window asks of it, runs while the switch is on, and lets the test fill
// the window's average block by block.
#pragma once

#include <string>
#include <vector>

#include "mainwindow/core/AcquisitionRunner.h"

namespace orvella::test {

class CountingCycle : public AcquisitionRunner {
 public:
  bool Start(Project& m) override {
    ++starts;
    return m.Run().AcquisitionOn() != 0;
  }
  // Every pass while the switch is on counts as one step; the first pass
  // after it went off ends the cycle.
  bool Step(Project& m) override {
    if (!m.Run().AcquisitionOn()) {
      ++ends;
      return false;
    }
    ++steps;
    return true;
  }
  void Stop(Project&) override { ++stops; }
  void SaveDeviceConfig(Project&) override { ++configSaves; }
  void CloseDevices(Project&) override { ++closes; }
  void ReinitHardware() override { ++reinits; }
  void SetRunState(RunState& r) override { run = &r; }
  SignalQuality Quality() const override { return quality; }
  std::string DeviceInUse(Project&) override { return device; }
  // Select Device...: the next device in `choices` is chosen (none left:
  // the selection is cancelled).
  bool SelectDevice(Project&) override {
    ++selections;
    if (choices.empty()) return false;
    device = choices.front();
    choices.erase(choices.begin());
    return true;
  }
  // Blocks into the window's average until it holds `count` of `averages`.
  void FillAverage(Long count, Long averages) {
    run->ResetAverage();
    for (Long i = 0; i < count; ++i) run->AdvanceAverage(averages);
  }

  RunState* run = nullptr;
  SignalQuality quality;
  std::string device;
  std::vector<std::string> choices;
  int selections = 0;
  int starts = 0, steps = 0, ends = 0, stops = 0, configSaves = 0, closes = 0, reinits = 0;
};

}  // namespace orvella::test
