// bench-project PATH BLOCKSIZE SENSORS: writes a new project like
// `orvella-cli new` does, with the given block size and that many
// accelerometers on channels 2.. (copies of the default one), for the
// process benchmarks.
#include <cstdlib>
#include <iostream>
#include <string>

#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "model/Services.h"
#include "model/Units.h"

int main(int argc, char** argv) {
  using namespace orvella;
  if (argc != 4) {
    std::cerr << "usage: bench-project PATH BLOCKSIZE SENSORS\n";
    return 2;
  }
  const long blockSize = std::strtol(argv[2], nullptr, 10);
  const int sensors = std::atoi(argv[3]);
  if (blockSize < 512 || blockSize > 8192 || sensors < 1 || sensors > 7) {
    std::cerr << "bench-project: block size 512..8192, 1..7 sensors\n";
    return 2;
  }
  RecordingOperator ui;
  DiskFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  m.ProjectPath = argv[1];
  LoadProject(m);
  m.ProjectSetup.Analyzer.BlockSize = static_cast<Long>(blockSize);
  auto& c = m.ProjectSetup.Channels;
  for (int ch = 3; ch <= 1 + sensors; ++ch) {
    c.ChannelType[ch] = c.ChannelType[2];
    c.ChannelName[ch] = "Acceleration " + std::to_string(ch);
    c.RangeLow[ch] = c.RangeLow[2];
    c.RangeHigh[ch] = c.RangeHigh[2];
    c.EUName[ch] = c.EUName[2];
    c.EUPerVolt[ch] = c.EUPerVolt[2];
    c.FullScaleVolts[ch] = c.FullScaleVolts[2];
    c.Integration[ch] = c.Integration[2];
    c.Coupling[ch] = c.Coupling[2];
  }
  CheckOneTach(m);
  UpdateDerivedFactors(m);
  if (!StoreProjectParts(m, {1, 2})) {
    std::cerr << "bench-project: cannot write " << ProjectFileName(m) << '\n';
    return 1;
  }
  std::cout << ProjectFileName(m) << '\n';
  return 0;
}
