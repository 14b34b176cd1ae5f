#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <span>
#include <string>

namespace orvella {
class Project;
}

namespace orvella::cli {

struct AcquireArgs {
  std::string project, machine, device, out;
  long blocks = 0;
  int step = -1;
  bool fast = false;
  bool save = false;
  // Takes blocks until the device ends (a recording's end is no failure)
  // and prints no line per block: for commands that read a whole sweep.
  bool untilEnd = false;
  // Asked after every block taken; true ends the acquisition there.
  std::function<bool()> done;
};

// Called with the model and the raw block (8 channels x BlockSize volts,
// channel 1 first) of every block taken.
using BlockTaken = std::function<void(const Project&, std::span<const float>)>;

// One acquisition of a stored project on its hardware, as `acquire` runs it.
void Acquire(const AcquireArgs& args, const BlockTaken& taken_block = {});

// `acquire PATH [--machine MACHINE.json] [--blocks K] [--device NAME] [--fast]`.
void RegisterHardwareCommands(CLI::App& app);

}  // namespace orvella::cli
