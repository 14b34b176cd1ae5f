// The simulated front-end library. One process-wide front end, as the real
// library has: initialised once, configured before every start, then a
// time history of blocks whose numbers grow with the time since the start.
#include "sim/corv/corv.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/BlockGeometry.h"
#include "sim/MachineFeed.h"

namespace {

// Every block carries this many channels: FillBlock sizes its output as blockSize times 8, and
// SetChannel_VB accepts only channels 1 to 8.
constexpr int kChannels = 8;

// Holds the whole simulated front end. The configuration fields keep their values across starts
// and frees. Only StartThist_VB, ThistStatus_VB and ThistFree_VB change the running flag and the
// block numbering.
struct FrontEnd {
  bool initialised = false;
  int32_t initResult = 0;
  double rate = 1000;
  double ratio = orvella::kRateRatio;
  int32_t blockSize = 2048;
  bool running = false;
  std::chrono::steady_clock::time_point startedAt{};
  int64_t statusCalls = 0;  // since the start, for the stepped clock
  // -1 means no complete block yet. StartThist_VB and ThistFree_VB set it back to -1, and
  // ThistData_VB reads it to decide whether to fill.
  int32_t newest = -1;
  double speed = 1;
  CorvSimFeed feed = nullptr;
  void* feedUser = nullptr;
  std::unique_ptr<orvella::sim::MachineFeed> demo;
  // Call counts keyed by function name, read by CorvSim_Calls. A name is added on its first call.
  std::map<std::string, int32_t> calls;
};

// The function-local static builds the single front end on first use and shares it with every
// exported call.
FrontEnd& State() {
  static FrontEnd state;
  return state;
}

void Count(const char* name) {
  ++State().calls[name];
}

// Samples per second are the set rate times the ratio. For example, a rate of 1000 with a ratio of
// 2.56 gives 2560.
double SampleRate(const FrontEnd& fe) {
  return fe.rate * fe.ratio;
}

// The number of the newest complete block, or -1 before the first.
int32_t NewestBlock(FrontEnd& fe) {
  if (!fe.running) return fe.newest;
  // Stepped clock: each status call while running advances one block, so the first call after a
  // start reports block 1.
  if (fe.speed <= 0) {
    ++fe.statusCalls;
    fe.newest = static_cast<int32_t>(fe.statusCalls);
    return fe.newest;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - fe.startedAt).count();
  // With 2048 samples at 2560 per second a block lasts 0.8 s. At speed 1, after 2 s, floor(2 /
  // 0.8) gives block 2. Before 0.8 s the floor is 0, which reports -1.
  const double blockSeconds = fe.blockSize / SampleRate(fe);
  const auto blocks = static_cast<int64_t>(std::floor(seconds * fe.speed / blockSeconds));
  // The clamp keeps a very high speed or a long run inside int32_t.
  fe.newest = blocks < 1 ? -1 : static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX));
  return fe.newest;
}

// A caller's feed takes priority. Otherwise the demo machine is built once, from the sample rate
// and block size at that first fill. Later fills pass the current values to NextBlock.
void FillBlock(FrontEnd& fe, float* out) {
  const auto n = static_cast<std::size_t>(fe.blockSize) * kChannels;
  if (fe.feed != nullptr) {
    fe.feed(fe.feedUser, SampleRate(fe), fe.blockSize, out);
    return;
  }
  if (!fe.demo) {
    orvella::sim::AnalyserSetup wiring;
    wiring.sampleRate = SampleRate(fe);
    wiring.blockSize = fe.blockSize;
    fe.demo = std::make_unique<orvella::sim::MachineFeed>(orvella::sim::DemoMachine(), wiring);
  }
  fe.demo->NextBlock(SampleRate(fe), fe.blockSize, std::span<float>(out, n));
}

}  // namespace

extern "C" {

int32_t Init32(void) {
  Count("Init32");
  auto& fe = State();
  // A nonzero result from CorvSim_SetInitResult leaves the front end uninitialised, so
  // StartThist_VB then fails and SetTrig_VB returns 1.
  fe.initialised = fe.initResult == 0;
  return fe.initResult;
}

int32_t Init32_8ch(void) {
  Count("Init32_8ch");
  auto& fe = State();
  fe.initialised = fe.initResult == 0;
  return fe.initResult;
}

int32_t SetFrange_VB(const double* rate, const double* ratio) {
  Count("SetFrange_VB");
  auto& fe = State();
  // The negated comparisons also reject NaN, not only zero and negative values.
  if (rate == nullptr || ratio == nullptr || !(*rate > 0) || !(*ratio > 0)) return -1;
  fe.rate = *rate;
  fe.ratio = *ratio;
  return 0;
}

int32_t SetBSize_VB(const int32_t* blockSize) {
  Count("SetBSize_VB");
  if (blockSize == nullptr || *blockSize < 16 || *blockSize > 65536) return -1;
  State().blockSize = *blockSize;
  return 0;
}

// Only the channel number and the pointer are checked. The other arguments are ignored and nothing
// is stored.
int32_t SetChannel_VB(int32_t channel, const double* fullScaleVolts, double, int32_t, int32_t,
                      int32_t, int32_t, int32_t) {
  Count("SetChannel_VB");
  if (channel < 1 || channel > kChannels || fullScaleVolts == nullptr) return -1;
  return 0;
}

// Returns 1 before initialisation, 2 when the block size differs from the one SetBSize_VB stored,
// and 0 otherwise.
int32_t SetTrig_VB(int32_t, int32_t, int32_t, int32_t, int32_t blockSize) {
  Count("SetTrig_VB");
  const auto& fe = State();
  if (!fe.initialised) return 1;
  return blockSize == fe.blockSize ? 0 : 2;
}

// Restarting the clock and the step counter makes block numbering begin again at 1.
int32_t StartThist_VB(int32_t* status, uint8_t*, const int32_t*, void*, const int32_t*) {
  Count("StartThist_VB");
  auto& fe = State();
  if (!fe.initialised) {
    if (status != nullptr) *status = -1;
    return -1;
  }
  fe.running = true;
  fe.startedAt = std::chrono::steady_clock::now();
  fe.statusCalls = 0;
  fe.newest = -1;
  if (status != nullptr) *status = 1;
  return 0;
}

int32_t ThistStatus_VB(const int32_t*, const int32_t* command, int16_t* status24, void*, void*) {
  Count("ThistStatus_VB");
  auto& fe = State();
  // The stop command returns the last reported number without advancing the clock.
  if (command != nullptr && *command == -1) {
    fe.running = false;
    return fe.newest;
  }
  const int32_t newest = NewestBlock(fe);
  if (status24 != nullptr) status24[0] = static_cast<int16_t>(fe.running ? 1 : 0);
  return newest;
}

int32_t ThistData_VB(const int32_t*, float* block) {
  Count("ThistData_VB");
  auto& fe = State();
  // Nothing is written before block 1, when stopped, or for a null buffer. Otherwise each call
  // runs the feed again, whatever the block number.
  if (!fe.running || fe.newest < 1 || block == nullptr) return fe.newest;
  FillBlock(fe, block);
  return fe.newest;
}

int32_t CallDo32_VB(int32_t) {
  Count("CallDo32_VB");
  return 0;
}

// Stops and forgets the newest block. Initialisation, configuration and the feed are kept.
int32_t ThistFree_VB(void) {
  Count("ThistFree_VB");
  auto& fe = State();
  fe.running = false;
  fe.newest = -1;
  return 0;
}

// Passing a null feed makes FillBlock fall back to the demo machine.
void CorvSim_SetFeed(CorvSimFeed feed, void* user) {
  auto& fe = State();
  fe.feed = feed;
  fe.feedUser = user;
}

void CorvSim_SetSpeed(double speed) {
  State().speed = speed;
}

void CorvSim_SetInitResult(int32_t result) {
  State().initResult = result;
}

// A null name gives -1. A name that was never called gives 0.
int32_t CorvSim_Calls(const char* function) {
  if (function == nullptr) return -1;
  const auto& calls = State().calls;
  const auto it = calls.find(function);
  return it == calls.end() ? 0 : it->second;
}

}  // extern "C"
