// Computed order tracking: the 1x, 2x ... of every response channel while
// the speed changes.
//
// The tracker takes blocks of raw samples with the tach's revolution marks
// (fractional sample indexes). Between two marks the shaft turns once; the
// shaft angle at every sample comes from the cubic through four marks in a
// row (time against angle), so a steady acceleration bends nothing. Each
// order is the angle-domain Fourier integral over whole revolutions,
//   X_n = 2 / R * integral over R revolutions of x(theta) e^(-j n theta) dtheta / (2 pi),
// evaluated with the trapezoid rule on the raw samples at their own angles
// (the samples are not resampled to an angle grid: every sample counts, and
// noise above the orders cannot fold onto them). For x = A cos(n theta - lag)
// X_n = A e^(-j lag): the amplitude 0-to-peak and the lag behind the tach
// mark, the convention of the acquisition cycle.
//
// A point is made once the speed moved stepRpm from the previous point and
// at least minRevolutions whole revolutions were summed. The tracker's
// memory is the samples from the last mark on and a few marks: it does not
// grow with the sweep's length.
#pragma once

#include <complex>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace orvella::runup {

// One block of raw samples as an acquisition delivers it.
struct SampleBlock {
  double sampleRate = 0;         // Hz
  std::int64_t firstSample = 0;  // the block's first sample, counted from the stream's start
  // One span per tracked channel, all of the block's length, volts.
  std::vector<std::span<const float>> channels;
  // Revolution marks within the block (and up to one sample before it),
  // fractional sample indexes counted from the stream's start, increasing.
  std::span<const double> crossings;
};

// Whoever takes the blocks of an acquisition.
class SampleSubscriber {
 public:
  virtual ~SampleSubscriber() = default;
  virtual void OnBlock(const SampleBlock& block) = 0;
};

struct TrackerSettings {
  // Points are made between these speeds (either order; 0 and 0: any speed).
  double fromRpm = 0;
  double toRpm = 0;
  double stepRpm = 10;     // speed change between points
  int minRevolutions = 1;  // whole revolutions in a point at least
  std::vector<int> orders{1, 2};
  // A longer revolution (below 30 rpm at 2 s) ends the sweep's tracking
  // until marks come again.
  double maxRevolutionSeconds = 2;
};

struct TrackedPoint {
  double seconds = 0;  // the point's middle, from the stream's start
  double rpm = 0;      // mean speed over its revolutions
  int revolutions = 0;
  // values[channel][order index]: A e^(-j lag), volts 0-to-peak.
  std::vector<std::vector<std::complex<double>>> values;
};

class OrderTracker : public SampleSubscriber {
 public:
  OrderTracker(std::size_t channels, TrackerSettings settings);

  void OnBlock(const SampleBlock& block) override;
  // The points finished since the last call, oldest first.
  std::vector<TrackedPoint> TakePoints();
  const TrackerSettings& Settings() const { return settings_; }
  // Samples held per channel now (the tracker's memory).
  std::size_t HeldSamples() const { return held_.empty() ? 0 : held_[0].size(); }

 private:
  void Restart();
  void TrackRevolution(double c0, double c1, double c2, double c3);
  void ClearPoint();
  bool InRange(double rpm) const;
  double At(std::size_t channel, double position) const;

  std::size_t channels_;
  TrackerSettings settings_;
  double rate_ = 0;
  std::vector<std::vector<float>> held_;  // per channel, samples from heldStart_ on
  std::int64_t heldStart_ = 0;
  std::int64_t heldEnd_ = -1;  // the next sample expected; -1 before the first block
  std::deque<double> marks_;   // revolution marks not yet used up

  // The point being summed.
  std::vector<std::complex<double>> sums_;  // channel x order
  int revolutions_ = 0;
  double pointStart_ = 0;  // mark where the point began, samples
  double pointEnd_ = 0;
  double lastPointRpm_ = -1;  // speed at the end of the last point; -1: none yet

  // Per revolution scratch, reused.
  std::vector<double> theta_, weight_;
  std::vector<std::vector<double>> kernelRe_, kernelIm_;
  std::vector<TrackedPoint> done_;
};

// How one channel's volts are shown: amplitude x scale / f^integration
// (f the order's frequency in Hz), phase + 90 per integration.
struct ChannelDisplay {
  int channel = 0;      // 1..8
  double scale = 1;     // display units per volt 0-to-peak, before integration
  int integration = 0;  // 0 none, 1 single, 2 double
};

// Amplitude in the channel's display unit and phase (lag, 0..360 degrees)
// of a tracked value of the given order at rpm.
struct DisplayValue {
  double amplitude = 0;
  double phase = 0;
};
DisplayValue ToDisplay(std::complex<double> value, const ChannelDisplay& ch, int order, double rpm);

}  // namespace orvella::runup
