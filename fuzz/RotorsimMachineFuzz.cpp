// The simulated machine's description (JSON): any text is read or refused
// with std::invalid_argument; what is read makes a block and writes back to
// a description that reads as the same machine.
#include <cstdlib>
#include <stdexcept>

#include "sim/Rotorsim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvella::sim;
  MachineSpec described;
  try {
    described = ParseMachine(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const std::string text = MachineToJson(described);
  if (MachineToJson(ParseMachine(text)) != text) std::abort();
  AnalyserSetup setup;
  setup.blockSize = 64;
  Rotorsim machine(described, setup);
  std::vector<float> block(machine.BlockValues());
  machine.NextBlock(block);
  return 0;
}
