/*
 * Supplies the simulated analysers' blocks from a Rotorsim built on the first request and rebuilt
 * whenever the requested rate or block size changes. Weights installed on the running machine are
 * carried into the rebuilt one.
 */
#include "sim/MachineFeed.h"

#include <algorithm>

namespace orvella::sim {

// One sensor on channel 2 with an initial response of 0.5 at 60 degrees and one plane's influence;
// the single empty weight list gives that plane.
MachineSpec DemoMachine() {
  MachineSpec machineDesc;
  machineDesc.rpm = 1800;
  machineDesc.seed = 1;
  SensorSpec s;
  s.channel = 2;
  s.initial = {0.5, 60.0};
  s.influence = {{0.01, 120.0}};
  s.noise = 0.002;
  machineDesc.sensors.push_back(s);
  machineDesc.weights = {{}};
  return machineDesc;
}

MachineFeed::MachineFeed(MachineSpec machineDesc, AnalyserSetup wiring)
    : machineDesc_(std::move(machineDesc)), wiring_(std::move(wiring)) {}

void MachineFeed::NextBlock(double sampleRate, int blockSize, std::span<float> out) {
  if (!machine_ || wiring_.sampleRate != sampleRate || wiring_.blockSize != blockSize) {
    // A new rate or block size: the machine keeps its description and its
    // installed weights, only the sampling changes.
    if (machine_) {
      // Installed weights live in the Rotorsim, so they are copied back before it is replaced. The
      // new machine's random generator starts again from the seed.
      machineDesc_.weights.resize(static_cast<std::size_t>(machine_->Planes()));
      for (int p = 1; p <= machine_->Planes(); ++p)
        machineDesc_.weights[static_cast<std::size_t>(p - 1)] = machine_->Weights(p);
    }
    wiring_.sampleRate = sampleRate;
    wiring_.blockSize = blockSize;
    machine_ = std::make_unique<Rotorsim>(machineDesc_, wiring_);
  }
  // An out shorter than a block gets the start of a block; values past one block are left
  // untouched.
  machine_->NextBlock(out.first(std::min(out.size(), machine_->BlockValues())));
}

}  // namespace orvella::sim
