#include "sim/acqlink/LiveInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "model/BlockGeometry.h"
#include "sim/acqlink/WavFile.h"

namespace acqlink {

namespace {

std::string Hz(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// Resampled scans waiting to be read, in the source's channels.
class ScanFifo {
 public:
  ScanFifo(double sourceRate, double scanRate, int channels, std::vector<double> volts)
      : resampler_(sourceRate, scanRate, channels), channels_(channels), volts_(std::move(volts)) {
    volts_.resize(kLiveInputs, 1.0);
  }
  void Push(std::span<const float> frames) { resampler_.Process(frames, data_); }
  long Ready() const {
    return static_cast<long>(data_.size() / static_cast<std::size_t>(channels_) - head_);
  }
  void Take(long scans, std::span<float> out) {
    const auto ch = static_cast<std::size_t>(channels_);
    for (long s = 0; s < scans; ++s) {
      const float* in = data_.data() + (head_ + static_cast<std::size_t>(s)) * ch;
      float* o = out.data() + static_cast<std::size_t>(s) * kLiveInputs;
      for (std::size_t k = 0; k < kLiveInputs; ++k)
        o[k] = k < ch ? static_cast<float>(in[k] * volts_[k]) : 0.0f;
    }
    Drop(scans);
  }
  void Drop(long scans) {
    head_ += static_cast<std::size_t>(std::min(scans, Ready()));
    // Keep the buffer from growing: move what is left to the front now and
    // then.
    if (head_ > 65536) {
      data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(
                                                     head_ * static_cast<std::size_t>(channels_)));
      head_ = 0;
    }
  }
  // Forgets the waiting scans and the resampler's memory.
  void Clear() {
    data_.clear();
    head_ = 0;
    resampler_.Reset();
  }

 private:
  Resampler resampler_;
  int channels_;
  std::vector<double> volts_;
  std::vector<float> data_;
  std::size_t head_ = 0;
};

class AudioInput : public LiveInput {
 public:
  AudioInput(const DeviceConfig& config, const LiveSetup& setup,
             std::unique_ptr<CaptureStream> stream)
      : setup_(setup),
        stream_(std::move(stream)),
        fifo_(stream_->Rate(), setup.scanRate, stream_->Channels(), config.volts),
        pcm_(config.pcm) {}

  long Available() override {
    const int ch = stream_->Channels();
    // Reads only what the next block needs: the interface's own buffer holds
    // the rest until then (a PCM without a clock would never run dry).
    for (int guard = 0; fifo_.Ready() < setup_.scansPerBlock && guard < 1000; ++guard) {
      const double missing = static_cast<double>(setup_.scansPerBlock - fifo_.Ready());
      const long frames = std::clamp(
          static_cast<long>(missing * stream_->Rate() / setup_.scanRate) + 64, 256L, 16384L);
      buffer_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(ch));
      const long got = stream_->Read(buffer_.data(), frames);
      if (got == 0) break;
      if (got == -EPIPE || got == -ESTRPIPE) {
        ++overruns_;
        fifo_.Clear();
        if (!stream_->Recover(static_cast<int>(got)))
          throw Error(kErrInputFailed,
                      "audio interface \"" + pcm_ + "\": capture cannot restart after an overrun");
        continue;
      }
      if (got < 0)
        throw Error(kErrInputFailed, "audio interface \"" + pcm_ + "\": capture failed: " +
                                         std::strerror(static_cast<int>(-got)));
      fifo_.Push(std::span<const float>(buffer_.data(), static_cast<std::size_t>(got) * ch));
    }
    return fifo_.Ready();
  }

  void Take(long scans, std::span<float> out) override { fifo_.Take(scans, out); }
  long Overruns() const override { return overruns_; }

 private:
  LiveSetup setup_;
  std::unique_ptr<CaptureStream> stream_;
  ScanFifo fifo_;
  std::string pcm_;
  std::vector<float> buffer_;
  long overruns_ = 0;
};

class RecordingInput : public LiveInput {
 public:
  RecordingInput(const DeviceConfig& config, const LiveSetup& setup,
                 std::shared_ptr<Environment> env)
      : setup_(setup),
        env_(std::move(env)),
        reader_(config.file),
        fifo_(reader_.Info().rate, setup.scanRate, reader_.Info().channels, config.volts),
        loop_(config.loop),
        file_(config.file) {
    if (reader_.Info().frames <= 0)
      throw Error(kErrInputFailed, "the recording " + file_ + " is empty");
    start_ = env_->Now();
  }

  long Available() override {
    const auto due = static_cast<long long>(std::floor((env_->Now() - start_) * setup_.scanRate));
    // A recording loses nothing: when the program falls behind the clock it
    // goes on where it stopped. At most a block is read ahead.
    const long long unread = std::min<long long>(due - consumed_, setup_.scansPerBlock);
    Produce(unread);
    if (ended_ && fifo_.Ready() < setup_.scansPerBlock)
      throw Error(kErrInputFailed, "the recording " + file_ + " has ended");
    return static_cast<long>(std::min<long long>(unread, fifo_.Ready()));
  }

  void Take(long scans, std::span<float> out) override {
    fifo_.Take(scans, out);
    consumed_ += scans;
  }

 private:
  // Reads and resamples until `scans` scans wait, or the recording ends.
  void Produce(long long scans) {
    const int ch = reader_.Info().channels;
    chunk_.resize(4096 * static_cast<std::size_t>(ch));
    while (!ended_ && fifo_.Ready() < scans) {
      const long got = reader_.Read(chunk_);
      if (got <= 0) {
        if (!loop_) {
          ended_ = true;
          break;
        }
        reader_.Rewind();
        continue;
      }
      fifo_.Push(std::span<const float>(chunk_.data(), static_cast<std::size_t>(got) * ch));
    }
  }

  LiveSetup setup_;
  std::shared_ptr<Environment> env_;
  WavReader reader_;
  ScanFifo fifo_;
  bool loop_;
  std::string file_;
  std::vector<float> chunk_;
  double start_ = 0;
  long long consumed_ = 0;
  bool ended_ = false;
};

}  // namespace

double MaxAnalysisSpan(double rate) {
  return 0.45 * rate;
}

std::unique_ptr<LiveInput> MakeAudioInput(const DeviceConfig& config, const LiveSetup& setup,
                                          std::unique_ptr<CaptureStream> stream) {
  const double span = setup.scanRate / orvella::kRateRatio;
  const double rate = stream->Rate();
  if (rate != setup.scanRate && span > MaxAnalysisSpan(rate) + 1e-9)
    throw Error(kErrRateUnsupported, "audio interface \"" + config.pcm + "\" runs at " + Hz(rate) +
                                         " Hz: it cannot deliver an analysis span of " + Hz(span) +
                                         " Hz (at most " + Hz(std::floor(MaxAnalysisSpan(rate))) +
                                         " Hz)");
  return std::make_unique<AudioInput>(config, setup, std::move(stream));
}

std::unique_ptr<LiveInput> MakeRecordingInput(const DeviceConfig& config, const LiveSetup& setup,
                                              std::shared_ptr<Environment> env) {
  // The header's rate is checked before the resampler is made: a rate far
  // below the analyser's (a damaged header saying 1 Hz) would have it size
  // buffers for thousands of scans per frame.
  const double span = setup.scanRate / orvella::kRateRatio;
  const double rate = ProbeWav(config.file).rate;
  if (rate != setup.scanRate && span > MaxAnalysisSpan(rate) + 1e-9)
    throw Error(kErrRateUnsupported, "the recording " + config.file + " is at " + Hz(rate) +
                                         " Hz: it cannot deliver an analysis span of " + Hz(span) +
                                         " Hz (at most " + Hz(std::floor(MaxAnalysisSpan(rate))) +
                                         " Hz)");
  return std::make_unique<RecordingInput>(config, setup, std::move(env));
}

}  // namespace acqlink
