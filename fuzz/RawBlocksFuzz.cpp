// Raw blocks (float32 volts, 8 channels x BlockSize, channel 1 first) through
// the acquisition cycle: the input's values, repeated to fill three blocks,
// are taken in, averaged and turned into 1x results and spectra. NaN,
// infinities and huge values must not crash it or leave results outside
// their buffers.
#include <cstdlib>
#include <cstring>

#include "acquisition/core/AcquisitionCycle.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvella;
  if (size < 4) return 0;
  fuzz::FuzzModel f;
  Project& m = f.m;
  auto& channels = m.ProjectSetup.Channels;
  channels.ChannelType[1] = kTach;
  channels.PulsesPerRev[1] = 1;
  m.TachChannel = 1;
  auto& a = m.ProjectSetup.Analyzer;
  a.Averages = 2;
  a.AnalysisRate = 200;
  a.BlockSize = 512;
  if (!InvalidAcquisitionSetup(m).empty()) std::abort();

  const std::size_t values = static_cast<std::size_t>(a.BlockSize) * kChannels;
  std::vector<float> block(values);
  const std::size_t floats = size / 4;
  for (std::size_t i = 0; i < values; ++i) std::memcpy(&block[i], data + 4 * (i % floats), 4);
  int blocks = 0;
  CallbackBlockSource source([&](std::span<float> out) {
    if (blocks == 3) return false;
    ++blocks;
    std::copy(block.begin(), block.end(), out.begin());
    return true;
  });
  RunState run;
  m.AttachRunState(&run);
  run.Switch(true);
  AcquisitionCycle cycle(m, run, source);
  if (!cycle.Start()) std::abort();
  while (blocks < 3) cycle.Step();
  run.AcquisitionStopped();
  cycle.Step();
  return 0;
}
