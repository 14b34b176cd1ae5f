// Multichannel sample-rate conversion for the real inputs (audio interfaces
// and recordings) onto the analyser's scan rate. One converter serves all
// channels, so every channel has the same filter and the same delay and the
// phases between channels stay exact. The filter is linear-phase.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace acqlink {

class Resampler {
 public:
  // Throws acqlink::Error(kErrBadValue) when the converter cannot be made.
  Resampler(double inputRate, double outputRate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Converts whole frames (channels values each, interleaved) and appends
  // the frames that are ready to out. Equal rates pass the samples through
  // unchanged.
  void Process(std::span<const float> input, std::vector<float>& out);
  // The input has ended: appends the frames the converter still holds (its
  // filter's delay). Process may not follow until Reset.
  void Finish(std::vector<float>& out);
  // Forgets every sample seen so far: the next input starts a fresh signal.
  void Reset();
  int Channels() const { return channels_; }
  double InputRate() const { return inputRate_; }
  double OutputRate() const { return outputRate_; }

 private:
  struct State;
  double inputRate_, outputRate_;
  int channels_;
  std::unique_ptr<State> state_;  // null when the rates are equal
};

}  // namespace acqlink
