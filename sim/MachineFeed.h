// What the simulated analysers see on their inputs: a simulated machine
// wired to the eight analyser channels. The analyser libraries ask for
// blocks at the rate and block size they were configured with; the feed
// builds (and rebuilds, when those change) the machine's block generator.
#pragma once

#include <memory>
#include <span>

#include "sim/Rotorsim.h"

namespace orvella::sim {

// The machine used when nobody wired another one: 1800 rpm, one tach pulse
// per revolution on channel 1, an accelerometer on channel 2 with a plain
// unbalance response and one balance plane.
MachineSpec DemoMachine();

class MachineFeed {
 public:
  MachineFeed(MachineSpec machineDesc, AnalyserSetup wiring);

  // Writes the next block of 8 x blockSize volts (channel 1's samples
  // first) as the machine runs at sampleRate samples per second.
  void NextBlock(double sampleRate, int blockSize, std::span<float> out);

  // The machine behind the feed once it produced a block (else null), for
  // installing weights while it runs.
  Rotorsim* Machine() { return machine_.get(); }

 private:
  MachineSpec machineDesc_;
  AnalyserSetup wiring_;
  std::unique_ptr<Rotorsim> machine_;
};

}  // namespace orvella::sim
