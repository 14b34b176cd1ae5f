#pragma once

#include <filesystem>
#include <string>

#include "ProjectModel.h"
#include "Services.h"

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
struct OperationsFixture {
  OperationsFixture();
  ~OperationsFixture();
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Makes a project of `planes` planes and saves it under ProjectPath.
  void MakeProject(int planes);
  // Gives run slot `slot` a speed and a 1x vector on every response channel.
  void Record(int slot, float rpm, float amp, float phase);

  std::filesystem::path dir;
  RecordingOperator ui;
  SwitchableStore files;
  FixedClock clock{LocalTime{45000.5, 0}};
  Model model;
};

}  // namespace orvella::test
