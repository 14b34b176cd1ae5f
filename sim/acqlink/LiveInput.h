// The real inputs behind a device set: an audio interface (ALSA capture)
// or a recording (a WAV file), each brought to the armed scan rate by one
// resampler for all its channels. Input k of the interface or channel k of
// the recording feeds the device's input k, times that input's volts at
// digital full scale; inputs it does not have read 0 V.
//
// Both are paced by the environment's clock (real time, or a stepping
// clock for --fast): a recording never loses a sample, and an interface
// is read no faster than the clock, even one without a clock of its own
// (ALSA's file plugin on a null PCM delivers at once). An overrun of the
// interface drops every scan not yet read and starts again with a fresh
// resampler, so a block never spans the lost samples; the scans of the
// first moments after the capture starts (the interface's start and the
// resampler's warm-up) are dropped the same way.
//
// What the program must know about the signal that the resampled scans
// no longer show is found at the input's own rate and travels with each
// read (ScanMarks): the tach's trigger crossings, placed between samples,
// and the samples that reached digital full scale (a clipped input).
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/acqlink/AlsaCapture.h"
#include "sim/acqlink/Resampler.h"
#include "sim/acqlink/acqlink.h"

namespace acqlink {

constexpr int kLiveInputs = 8;

// A sample at or beyond this part of digital full scale counts as clipped:
// a 16-bit converter's largest value is 32767 / 32768.
constexpr double kClipLevel = 0.999;

// The trigger the tach input is watched with: input 1.. (0: none), its
// level in volts and the slope.
struct TachTrigger {
  int input = 0;
  double volts = 0;
  bool rising = true;
};

// What a read found at the input's rate in the scans it took.
struct ScanMarks {
  // The tach's crossings, in scans from the first scan taken (fractional:
  // interpolated between the input's samples), found with the block's mean
  // removed as the program's own detector does. Valid when tracked.
  bool tracked = false;
  std::vector<double> crossings;
  // Samples of each input at digital full scale, counted at the input's rate.
  std::array<long, kLiveInputs> clipped{};
};

class LiveInput {
 public:
  virtual ~LiveInput() = default;
  // Scans ready to read now. Throws Error when the input has failed or a
  // recording has ended.
  virtual long Available() = 0;
  // The oldest `scans` ready scans, kLiveInputs volts each, interleaved by
  // scan; Available() must have counted them. marks (when given) gets what
  // was found in them at the input's rate.
  virtual void Take(long scans, std::span<float> out, ScanMarks* marks = nullptr) = 0;
  virtual long Overruns() const { return 0; }
  // The inputs the source has (inputs above read 0 V), and what it is, for
  // the operator: "the recording PATH", "audio interface \"hw:1\"".
  virtual int Inputs() const = 0;
  virtual std::string What() const = 0;
};

struct LiveSetup {
  double scanRate = 0;     // scans per second (kRateRatio x the analysis span)
  long scansPerBlock = 0;  // scans the program reads at a time
  long bufferScans = 0;    // the transfer buffer: older unread scans are lost
  TachTrigger tach = {};
};

// The highest analysis span an interface running at `rate` can deliver:
// the resampler's pass band ends at 0.45 x the rate.
double MaxAnalysisSpan(double rate);

// The seconds of an interface's capture dropped after it starts or restarts.
constexpr double kSettleSeconds = 0.25;

std::unique_ptr<LiveInput> MakeAudioInput(const DeviceConfig& config, const LiveSetup& setup,
                                          std::unique_ptr<CaptureStream> stream,
                                          std::shared_ptr<Environment> env);
std::unique_ptr<LiveInput> MakeRecordingInput(const DeviceConfig& config, const LiveSetup& setup,
                                              std::shared_ptr<Environment> env);

}  // namespace acqlink
