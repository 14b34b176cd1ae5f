// The real inputs behind a device set: an audio interface (ALSA capture)
// or a recording (a WAV file), each brought to the armed scan rate by one
// resampler for all its channels. Input k of the interface or channel k of
// the recording feeds the device's input k, times that input's volts at
// digital full scale; inputs it does not have read 0 V.
//
// An audio interface is paced by its own clock; a recording by the
// environment's clock (real time, or a stepping clock for --fast) and
// never loses a sample. An overrun of the interface drops every scan not
// yet read and starts again with a fresh resampler, so a block never spans
// the lost samples.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/acqlink/AlsaCapture.h"
#include "sim/acqlink/Resampler.h"
#include "sim/acqlink/acqlink.h"

namespace acqlink {

constexpr int kLiveInputs = 8;

class LiveInput {
 public:
  virtual ~LiveInput() = default;
  // Scans ready to read now. Throws Error when the input has failed or a
  // recording has ended.
  virtual long Available() = 0;
  // The oldest `scans` ready scans, kLiveInputs volts each, interleaved by
  // scan; Available() must have counted them.
  virtual void Take(long scans, std::span<float> out) = 0;
  virtual long Overruns() const { return 0; }
};

struct LiveSetup {
  double scanRate = 0;     // scans per second (kRateRatio x the analysis span)
  long scansPerBlock = 0;  // scans the program reads at a time
  long bufferScans = 0;    // the transfer buffer: older unread scans are lost
};

// The highest analysis span an interface running at `rate` can deliver:
// the resampler's pass band ends at 0.45 x the rate.
double MaxAnalysisSpan(double rate);

std::unique_ptr<LiveInput> MakeAudioInput(const DeviceConfig& config, const LiveSetup& setup,
                                          std::unique_ptr<CaptureStream> stream);
std::unique_ptr<LiveInput> MakeRecordingInput(const DeviceConfig& config, const LiveSetup& setup,
                                              std::shared_ptr<Environment> env);

}  // namespace acqlink
