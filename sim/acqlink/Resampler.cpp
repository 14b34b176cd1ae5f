/*
 * Sample-rate conversion over the soxr library: State owns the soxr handle and deletes it when the
 * Resampler goes, and a converter is made only when the two rates differ. Process feeds
 * interleaved float frames and appends whatever output is ready. Finish drains the filter's delay
 * once the input ends. Reset clears the converter so the next Process starts a fresh signal.
 * Errors from soxr become acqlink::Error with soxr's own message.
 */
#include "sim/acqlink/Resampler.h"

#include <soxr.h>

#include <string>

#include "sim/acqlink/acqlink.h"

namespace acqlink {

struct Resampler::State {
  soxr_t soxr = nullptr;
  ~State() {
    if (soxr != nullptr) soxr_delete(soxr);
  }
};

Resampler::Resampler(double inputRate, double outputRate, int channels)
    : inputRate_(inputRate), outputRate_(outputRate), channels_(channels) {
  if (!(inputRate > 0) || !(outputRate > 0) || channels < 1)
    throw Error(kErrBadValue, "resampler: rates must be above 0 and channels at least 1");
  // With equal rates state_ stays null: Process then copies samples straight through, and Finish
  // and Reset do nothing.
  if (inputRate == outputRate) return;
  state_ = std::make_unique<State>();
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  // High quality, linear phase (the library's default phase response).
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
  state_->soxr = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io,
                             &quality, nullptr);
  if (error != nullptr || state_->soxr == nullptr)
    throw Error(kErrBadValue, std::string("resampler: ") + (error != nullptr ? error : "failed"));
}

Resampler::~Resampler() = default;

void Resampler::Process(std::span<const float> input, std::vector<float>& out) {
  const std::size_t frames = input.size() / static_cast<std::size_t>(channels_);
  if (!state_) {
    // Only whole frames are copied; a trailing partial frame is left out.
    out.insert(out.end(), input.begin(),
               input.begin() + static_cast<std::ptrdiff_t>(frames * channels_));
    return;
  }
  // Converts until the input is used and the converter has nothing more
  // ready for it.
  const auto ch = static_cast<std::size_t>(channels_);
  // The expected output for this input plus 256 frames of slack, e.g. 4800 frames from 48000 to
  // 25600 Hz gives 2560 + 256 = 2816 frames per call.
  const auto room =
      static_cast<std::size_t>(static_cast<double>(frames) * outputRate_ / inputRate_) + 256;
  std::size_t offset = 0;
  for (;;) {
    const std::size_t start = out.size();
    out.resize(start + room * ch);
    std::size_t used = 0, made = 0;
    const soxr_error_t error =
        soxr_process(state_->soxr, input.data() + offset * ch, frames - offset, &used,
                     out.data() + start, room, &made);
    out.resize(start + made * ch);
    if (error != nullptr) throw Error(kErrBadValue, std::string("resampler: ") + error);
    offset += used;
    // A call that filled all of room may have left output waiting, so the loop runs again, with no
    // input left if need be, until the input is used up and a call comes back short.
    if (offset >= frames && made < room) return;
  }
}

void Resampler::Finish(std::vector<float>& out) {
  if (!state_) return;
  const auto ch = static_cast<std::size_t>(channels_);
  constexpr std::size_t kRoom = 4096;
  for (;;) {
    const std::size_t start = out.size();
    out.resize(start + kRoom * ch);
    std::size_t made = 0;
    // No input: the converter flushes what it holds.
    const soxr_error_t error =
        soxr_process(state_->soxr, nullptr, 0, nullptr, out.data() + start, kRoom, &made);
    out.resize(start + made * ch);
    if (error != nullptr) throw Error(kErrBadValue, std::string("resampler: ") + error);
    // A short batch means the converter has nothing more to flush.
    if (made < kRoom) return;
  }
}

void Resampler::Reset() {
  if (state_) soxr_clear(state_->soxr);
}

}  // namespace acqlink
