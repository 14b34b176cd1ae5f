// Where the acquisition cycle gets its blocks. The front-end and the
// acquisition-object paths implement this interface over their libraries;
// tests and the command-line companion feed recorded or simulated blocks.
//
// A block is 8 channels x BlockSize samples of volts, channel 1's samples
// first, exactly as the cycle's RawBlock holds them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "acquisition/core/DeviceResult.h"

namespace orvella {

class Project;

enum class PollResult {
  None,       // no new block this time
  Block,      // raw holds a new block: take it into the average
  Discarded,  // a block was read but must not be averaged (sensors settling)
  Failed,     // reading failed and the operator was told: acquisition stops
};

// What a source found in a block beyond its samples, travelling with it:
// what the block's samples no longer show once they were resampled.
struct BlockNotes {
  // The tach's trigger crossings found at the input's own rate, before its
  // samples were resampled to the block's: positions in the block's
  // samples from its first, interpolated between the input's samples. When
  // set, they stand in for the crossings of the block's own tach samples.
  bool tachTracked = false;
  std::vector<double> crossings;
  // Samples of each channel (1..8) that clipped at the input.
  std::array<long, 9> clipped{};
};

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Initialises and starts the hardware for the model's set-up; a failure
  // carries the path's status code.
  virtual DeviceResult Start(Project& m) = 0;
  // True when the source has already told the operator about a failed
  // start and switched the acquisition off; otherwise the cycle does it.
  virtual bool ShowsOwnFailure() const { return false; }
  // One polling step. A paused acquisition (Run().AcqContinue false) is
  // visible to the source, which decides whether blocks are still read. A
  // source that fails here tells the operator and returns Failed; the cycle
  // then ends the acquisition.
  virtual PollResult Poll(Project& m, std::span<float> raw) = 0;
  // Stops the hardware; the source logs what fails while it stops.
  virtual void Stop(Project& m) = 0;
  // The notes of the block the last Poll delivered, or null when the
  // source keeps none.
  virtual const BlockNotes* Notes() const { return nullptr; }
};

// A source whose blocks come from a function: it fills the block and returns
// true, or returns false when it has none (now or any more).
class CallbackBlockSource : public BlockSource {
 public:
  using Producer = std::function<bool(std::span<float>)>;
  explicit CallbackBlockSource(Producer produce, long startStatus = 0)
      : produce_(std::move(produce)), startStatus_(startStatus) {}

  DeviceResult Start(Project&) override {
    ++starts;
    if (startStatus_ == 0) return DeviceResult::Done();
    return DeviceResult::Failed(startStatus_, "the source did not start");
  }
  PollResult Poll(Project& m, std::span<float> raw) override;
  void Stop(Project&) override { ++stops; }

  int starts = 0;
  int stops = 0;

 private:
  Producer produce_;
  long startStatus_;
};

}  // namespace orvella
