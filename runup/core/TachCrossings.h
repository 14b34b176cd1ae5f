// Tach crossings of a raw sample stream, located between samples: the
// once-per-revolution marks the order tracker measures the shaft angle
// from. Blocks of any length are fed in order; the finder keeps the last
// few samples, so a crossing that straddles two blocks is found once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::runup {

struct CrossingSettings {
  double level = 0;            // trigger level, volts (relative to the mean when relativeToMean)
  bool rising = true;          // the slope that fires
  int pulsesPerRev = 1;        // every pulsesPerRev-th crossing marks a revolution
  bool relativeToMean = true;  // the level is above the tach's running mean, as the cycle
                               // measures it above each block's mean
  double hysteresis = 0;       // volts the signal must go back past the level to re-arm
};

class TachCrossingFinder {
 public:
  explicit TachCrossingFinder(CrossingSettings settings);

  // Appends to out the revolution marks found in tach, a block of samples
  // whose first sample is number firstSample of the stream: fractional
  // sample indexes since the stream began, increasing. A crossing is
  // reported one sample late (its cubic refinement needs the sample after
  // it), so the last sample of a block waits for the next block.
  void Find(std::span<const float> tach, std::int64_t firstSample, std::vector<double>& out);
  void Reset();

 private:
  void Sample(double y, std::int64_t index, std::vector<double>& out);

  CrossingSettings settings_;
  double y_[3] = {0, 0, 0};  // samples index-3, index-2, index-1
  std::int64_t seen_ = 0;    // samples seen since the last reset
  std::int64_t next_ = -1;   // index the next sample must have; a gap resets
  bool armed_ = false;
  int pulse_ = 0;  // pulses counted since the last revolution mark
  bool meanKnown_ = false;
  double mean_ = 0;
  double effectiveLevel_ = 0;
};

// The crossing of level between samples a (at 0) and b (at 1), refined by
// the cubic through p (at -1), a, b, q (at 2) when the four are monotonic;
// returns the position in [0, 1].
double CrossingBetween(double p, double a, double b, double q, double level);

}  // namespace orvella::runup
