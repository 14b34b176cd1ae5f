// The acquisition cycle: from start to stop, each new block passes through
// the intake (AdvanceAverage, TakeBlock) and ProcessBlock, which finds the
// running speed from the tach, each channel's spectrum, overall level and 1x
// amplitude and phase, and folds them into running averages in the run slot
// of the current step.
//
// The cycle never waits or runs an event loop of its own. It is a state
// machine: Start() sets up and starts the block source, Step() makes one
// polling pass (at most one block), and the caller steps it from a timer,
// a notifier or a worker loop. It reports to the RunState its owner gives
// it: a cleared AcquisitionOn ends the cycle at its next Step, AcqContinue
// pauses it; the cycle reports each block taken (NewDataReady), the block
// that became the run's waveform (FirstBlock), the averages and a failed
// start.
#pragma once

#include <array>
#include <complex>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "acquisition/core/BlockSource.h"
#include "acquisition/core/SignalFaults.h"
#include "acquisition/core/SignalProcessing.h"
#include "model/Project.h"

namespace orvella {

// The main-window actions the cycle asks for; the default does nothing.
class AcquisitionHooks {
 public:
  virtual ~AcquisitionHooks() = default;
  // Hourglass pointer while the hardware is set up.
  virtual void SetBusy(bool busy) { (void)busy; }
  // A failed start: switch the acquisition button off and run the main
  // window's on/off handler.
  virtual void SwitchedOff() {}
  // The average is full: refresh the acquisition controls (enables Save).
  virtual void RefreshControls() {}
  // The sensor-supply wait of the acquisition-object path: shows the count
  // in the ICP frame, or hides the frame (visible false).
  virtual void IcpCharging(const std::string& text, bool visible) {
    (void)text;
    (void)visible;
  }
};

constexpr int kMaxAverages = 50;

// The running-average rings, entries 1..50 (AvgIndex), channels 1..8.
struct AverageRings {
  Table<Single, kMaxAverages> Rpm{};
  Table<ByChannel<Single>, kMaxAverages> Overall{};
  Table<ByChannel<Single>, kMaxAverages> Amp1x{};
  Table<ByChannel<Single>, kMaxAverages> Phase1x{};  // degrees
  // Per block: its tach pulses came at uneven intervals; a channel clipped.
  Table<bool, kMaxAverages> IrregularTach{};
  Table<ByChannel<bool>, kMaxAverages> Clipped{};
};

// Why the set-up cannot be acquired, or "" when it can: a tach channel, a
// positive pulses-per-revolution, 1..50 averages, a positive analysis span
// and a block size the analysers offer are needed.
std::string InvalidAcquisitionSetup(const Project& m);

class AcquisitionCycle {
 public:
  AcquisitionCycle(Project& m, RunState& run, BlockSource& source,
                   AcquisitionHooks* hooks = nullptr);
  ~AcquisitionCycle();

  // Sets up the buffers and the FFT plans, resets the averages and starts
  // the source. True when blocks are now being acquired; false when the
  // set-up is invalid, AcquisitionOn is clear or the source failed (then
  // AcquisitionOn is cleared).
  bool Start();
  // One polling pass: takes and processes at most one block. When
  // AcquisitionOn has been cleared it stops the source instead and returns
  // false; it keeps returning false until the next Start.
  bool Step();
  // Ends a running acquisition now (shutdown): stops the source.
  void Stop();
  bool Running() const { return running_; }

  // The common intake of the hardware paths, once per new block in RawBlock.
  void AdvanceAverage();
  void TakeBlock();
  void ProcessBlock();

  // The newest block in volts: 8 channels x BlockSize, channel 1 first.
  std::span<float> RawBlock() { return raw_; }
  Single BlockRPM() const { return blockRpm_; }
  Long Line1x() const { return line1x_; }
  int RunSlot() const { return runSlot_; }
  const AverageRings& Rings() const { return rings_; }
  // Blocks left out since Start because a channel in use held a sample that
  // was not a finite number.
  long DroppedBlocks() const { return dropped_; }
  // The channels (1..8) that clipped in the newest block.
  const ByChannel<bool>& BlockClipped() const { return blockClipped_; }
  // The signals of the blocks in the running average, as of the newest.
  const SignalQuality& Quality() const { return quality_; }

 private:
  void Finish();
  void PrepareBuffers(const BlockGeometry& g);
  // The geometry of this acquisition's block size at the set-up's span.
  BlockGeometry Geometry() const;
  void ComputeRPM();
  // Marks the channels that clipped in this block (at the input, as the
  // source noted, or at the channel's full scale in the block) and sums
  // the signal quality of the blocks in the average.
  void MarkClipping();
  void AverageQuality();
  void Extract1x(int c, const std::complex<float>* xr);
  void AverageVectors(int c);
  void ClearRun1x(int c);
  bool UsedChannelsFinite() const;
  int CutoffLineOf(int integration) const;

  Project& m_;
  RunState& run_;
  BlockSource& source_;
  AcquisitionHooks defaultHooks_;
  AcquisitionHooks* hooks_;
  bool running_ = false;

  int n_ = 0;      // block size of this acquisition
  int lines_ = 0;  // processed lines L
  std::vector<float> raw_;
  std::vector<float> tachWave_;
  std::vector<double> power_;  // scaled, integrated amplitude of lines 0..L-1
  TachCrossings crossings_;
  std::complex<double> pulseLine_;  // the pulse train's DFT at Line1x
  // One transform per channel: of the block with its mean removed. The
  // windowed spectrum follows from it (CosineWindow), and its bins above
  // DC are those of the block with its mean.
  std::unique_ptr<RealFft> fft_;
  AverageRings rings_;

  // What the per-line gains were made for; they are made again whenever
  // any of it changes.
  struct LineSetup {
    int n = 0;
    double analysisRate = 0;
    std::array<double, 3> cutoffs{};
    int fftWindow = -1;
    std::array<float, 3> flatTop{};
    ByChannel<Integer> type{};
    ByChannel<Integer> integration{};
    ByChannel<Single> scale{};
    bool operator==(const LineSetup&) const = default;
  };
  void PrepareLines();
  LineSetup lineSetup_;
  CosineWindow window_;
  std::array<int, kChannels + 1> kmin_{};
  std::array<std::vector<double>, kChannels + 1> gains_;

  Single blockRpm_ = 0;
  Long line1x_ = 0;
  int runSlot_ = 0;
  Single overall_ = 0;
  long dropped_ = 0;
  ByChannel<bool> blockClipped_{};
  SignalQuality quality_;
};

}  // namespace orvella
