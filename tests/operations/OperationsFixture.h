#pragma once

#include <filesystem>
#include <string>

#include "model/Project.h"
#include "model/Services.h"
#include "tests/support/TestSupport.h"

namespace orvella::test {

// The disk, with writes that fail while failWrites is set (a full disk).
struct SwitchableStore : DiskFileStore {
  bool failWrites = false;
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    return !failWrites && DiskFileStore::WriteAll(path, bytes);
  }
};

// A default project (Tach on channel 1, an accelerometer on channel 2, one
// plane) saved in a temporary folder, with a recording operator.
// A run state reached through the calls the program makes: `blocks` blocks
// into an average of `averages`, then a new block shown or not, then paused
// (go false) and switched off (on false) as asked.
inline RunState RunStateOf(bool on, bool go, Long blocks = 0, Long averages = 50,
                           bool newData = false) {
  RunState r;
  r.Switch(true);
  for (Long i = 0; i < blocks; ++i) r.AdvanceAverage(averages);
  if (newData) r.BlockTaken();
  if (!go) r.TogglePause(false);
  if (!on) r.AcquisitionStopped();
  return r;
}

struct OperationsFixture {
  OperationsFixture();
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Makes a project of `planes` planes and saves it under ProjectPath.
  void MakeProject(int planes);
  // Gives run slot `slot` a speed and a 1x vector on every response channel.
  void Record(int slot, float rpm, float amp, float phase);

  TempFolder folder{"orvella-ops-"}, programFolder{"orvella-ops-"};
  const std::filesystem::path& dir = folder.path();
  RecordingOperator ui;
  SwitchableStore files;
  FixedClock clock{LocalTime{45000.5, 0}};
  Project model;
  RunState run;  // what the model shows as its run state
};

}  // namespace orvella::test
