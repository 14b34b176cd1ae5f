#include "sim/acqlink/LiveInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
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

// Resampled scans waiting to be read, in the source's channels, with what
// is watched at the source's rate: each source frame's inputs at full scale
// and the tach input's volts. Output scan j lies at source frame
// j x sourceRate / scanRate (the resampler is linear-phase and aligned to
// its first input frame), so a read of scans [j0, j1) covers the source
// frames from j0 x ratio up to j1 x ratio.
class ScanFifo {
 public:
  ScanFifo(double sourceRate, double scanRate, int channels, std::vector<double> volts,
           TachTrigger tach)
      : resampler_(sourceRate, scanRate, channels),
        channels_(channels),
        volts_(std::move(volts)),
        tach_(tach),
        ratio_(sourceRate / scanRate) {
    volts_.resize(kLiveInputs, 1.0);
    if (tach_.input > channels_) tach_.input = 0;  // an input the source lacks reads 0 V
  }
  void Push(std::span<const float> frames) {
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t count = frames.size() / ch;
    for (std::size_t f = 0; f < count; ++f) {
      std::uint8_t mask = 0;
      for (std::size_t k = 0; k < ch && k < kLiveInputs; ++k)
        if (std::fabs(frames[f * ch + k]) >= kClipLevel) mask |= static_cast<std::uint8_t>(1u << k);
      clip_.push_back(mask);
      if (tach_.input > 0)
        tach_volts_.push_back(frames[f * ch + static_cast<std::size_t>(tach_.input - 1)] *
                              volts_[static_cast<std::size_t>(tach_.input - 1)]);
    }
    resampler_.Process(frames, data_);
  }
  // The source has ended: what the resampler still holds is ready too.
  void Finish() { resampler_.Finish(data_); }
  long Ready() const {
    return static_cast<long>(data_.size() / static_cast<std::size_t>(channels_) - head_);
  }
  void Take(long scans, std::span<float> out, ScanMarks* marks) {
    const auto ch = static_cast<std::size_t>(channels_);
    for (long s = 0; s < scans; ++s) {
      const float* in = data_.data() + (head_ + static_cast<std::size_t>(s)) * ch;
      float* o = out.data() + static_cast<std::size_t>(s) * kLiveInputs;
      for (std::size_t k = 0; k < kLiveInputs; ++k)
        o[k] = k < ch ? static_cast<float>(in[k] * volts_[k]) : 0.0f;
    }
    Watch(scans, marks);
    Drop(scans);
  }
  void Drop(long scans) {
    scans = std::min(scans, Ready());
    head_ += static_cast<std::size_t>(scans);
    // The source frames of scans already read are no longer needed.
    DropSourceBefore(SourceFrameOf(taken_ + scans));
    taken_ += scans;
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
    clip_.clear();
    tach_volts_.clear();
    sourceBase_ = 0;
    taken_ = 0;
  }

 private:
  // The first source frame at or after scan j.
  long long SourceFrameOf(long long scan) const {
    return static_cast<long long>(std::ceil(static_cast<double>(scan) * ratio_ - 1e-9));
  }
  void DropSourceBefore(long long frame) {
    const long long drop =
        std::clamp<long long>(frame - sourceBase_, 0, static_cast<long long>(clip_.size()));
    clip_.erase(clip_.begin(), clip_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (tach_.input > 0)
      tach_volts_.erase(tach_volts_.begin(),
                        tach_volts_.begin() + static_cast<std::ptrdiff_t>(drop));
    sourceBase_ += drop;
  }
  // The marks of scans [taken_, taken_ + scans) from their source frames.
  void Watch(long scans, ScanMarks* marks) const {
    if (marks == nullptr) return;
    marks->clipped.fill(0);
    marks->crossings.clear();
    marks->tracked = tach_.input > 0;
    const long long have = static_cast<long long>(clip_.size());
    const long long a = std::clamp<long long>(SourceFrameOf(taken_) - sourceBase_, 0, have);
    const long long b = std::clamp<long long>(SourceFrameOf(taken_ + scans) - sourceBase_, a, have);
    for (long long i = a; i < b; ++i)
      for (int k = 0; k < kLiveInputs; ++k)
        if ((clip_[static_cast<std::size_t>(i)] >> k) & 1u)
          ++marks->clipped[static_cast<std::size_t>(k)];
    if (!marks->tracked || b - a < 2) return;
    const auto* t = tach_volts_.data() + a;
    const auto n = static_cast<std::size_t>(b - a);
    double mean = 0;
    for (std::size_t i = 0; i < n; ++i) mean += t[i];
    mean /= static_cast<double>(n);
    const double level = tach_.volts;
    const bool rising = tach_.rising;
    // Armed while the signal is past the level; fires when it comes back
    // to it, so a block that starts past the level gives no crossing until
    // the signal has left and returned.
    bool armed = rising ? t[0] - mean >= level : t[0] - mean <= level;
    const double scansPerFrame = 1 / ratio_;
    const double firstFrame = static_cast<double>(sourceBase_ + a);
    const double firstScan = static_cast<double>(taken_);
    for (std::size_t i = 1; i < n; ++i) {
      const double now = t[i] - mean;
      const double before = t[i - 1] - mean;
      bool crossing = false;
      if (rising) {
        if (now >= level && !armed) crossing = true;
        if (now < level) armed = false;
      } else {
        if (now <= level && !armed) crossing = true;
        if (now > level) armed = false;
      }
      if (!crossing) continue;
      const double d = std::fabs(now - before);
      double frac = d > 0 ? std::fabs(level - before) / d : 0;
      if (frac > 1) frac = 0;
      const double frame = firstFrame + static_cast<double>(i - 1) + frac;
      marks->crossings.push_back(frame * scansPerFrame - firstScan);
      armed = true;
    }
  }

  Resampler resampler_;
  int channels_;
  std::vector<double> volts_;
  TachTrigger tach_;
  double ratio_;  // source frames per scan
  std::vector<float> data_;
  std::size_t head_ = 0;
  long long taken_ = 0;       // scans taken since the last Clear
  long long sourceBase_ = 0;  // the source frame clip_[0] belongs to
  std::vector<std::uint8_t> clip_;
  std::vector<float> tach_volts_;
};

class AudioInput : public LiveInput {
 public:
  AudioInput(const DeviceConfig& config, const LiveSetup& setup,
             std::unique_ptr<CaptureStream> stream, std::shared_ptr<Environment> env)
      : setup_(setup),
        stream_(std::move(stream)),
        env_(std::move(env)),
        fifo_(stream_->Rate(), setup.scanRate, stream_->Channels(), config.volts, setup.tach),
        pcm_(config.pcm),
        settle_(static_cast<long>(std::ceil(kSettleSeconds * setup.scanRate))) {
    start_ = env_->Now();
  }

  long Available() override {
    // The clock says how many scans the interface can have delivered since
    // the capture started; a source without a clock of its own (a file
    // replayed) would otherwise be read at once.
    const auto due = static_cast<long long>(std::floor((env_->Now() - start_) * setup_.scanRate));
    const int ch = stream_->Channels();
    // Reads only what the next block needs: the interface's own buffer holds
    // the rest until then.
    for (int guard = 0; Wanted() > 0 && guard < 1000; ++guard) {
      const double missing = static_cast<double>(Wanted());
      const long frames = std::clamp(
          static_cast<long>(missing * stream_->Rate() / setup_.scanRate) + 64, 256L, 16384L);
      buffer_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(ch));
      const long got = stream_->Read(buffer_.data(), frames);
      if (got == 0) break;
      if (got == -EPIPE || got == -ESTRPIPE) {
        ++overruns_;
        fifo_.Clear();
        unsettled_ = settle_;
        if (!stream_->Recover(static_cast<int>(got)))
          throw Error(kErrInputFailed,
                      "audio interface \"" + pcm_ + "\": capture cannot restart after an overrun");
        continue;
      }
      if (got < 0)
        throw Error(kErrInputFailed, "audio interface \"" + pcm_ + "\": capture failed: " +
                                         std::strerror(static_cast<int>(-got)));
      fifo_.Push(std::span<const float>(buffer_.data(), static_cast<std::size_t>(got) * ch));
      // The first scans after a start hold the interface's start and the
      // resampler's warm-up: no block may begin before they are gone.
      const long settle = std::min(unsettled_, fifo_.Ready());
      fifo_.Drop(settle);
      unsettled_ -= settle;
      delivered_ += settle;
    }
    // Never more than the clock allows.
    const long long allowed = std::max<long long>(due - delivered_, 0);
    return static_cast<long>(std::min<long long>(fifo_.Ready(), allowed));
  }

  void Take(long scans, std::span<float> out, ScanMarks* marks) override {
    fifo_.Take(scans, out, marks);
    delivered_ += scans;
  }
  long Overruns() const override { return overruns_; }
  int Inputs() const override { return stream_->Channels(); }
  std::string What() const override { return "audio interface \"" + pcm_ + "\""; }

 private:
  // Scans still to read before a block is ready.
  long Wanted() const { return unsettled_ + setup_.scansPerBlock - fifo_.Ready(); }

  LiveSetup setup_;
  std::unique_ptr<CaptureStream> stream_;
  std::shared_ptr<Environment> env_;
  ScanFifo fifo_;
  std::string pcm_;
  long settle_;
  long unsettled_ = settle_;  // scans still to drop after a start
  std::vector<float> buffer_;
  double start_ = 0;
  long long delivered_ = 0;  // scans taken or dropped since the start
  long overruns_ = 0;
};

class RecordingInput : public LiveInput {
 public:
  RecordingInput(const DeviceConfig& config, const LiveSetup& setup,
                 std::shared_ptr<Environment> env)
      : setup_(setup),
        env_(std::move(env)),
        reader_(config.file),
        fifo_(reader_.Info().rate, setup.scanRate, reader_.Info().channels, config.volts,
              setup.tach),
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

  void Take(long scans, std::span<float> out, ScanMarks* marks) override {
    fifo_.Take(scans, out, marks);
    consumed_ += scans;
  }
  int Inputs() const override { return reader_.Info().channels; }
  std::string What() const override { return "the recording " + file_; }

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
          fifo_.Finish();  // the recording's last scans are good scans too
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
                                          std::unique_ptr<CaptureStream> stream,
                                          std::shared_ptr<Environment> env) {
  const double span = setup.scanRate / orvella::kRateRatio;
  const double rate = stream->Rate();
  if (rate != setup.scanRate && span > MaxAnalysisSpan(rate) + 1e-9)
    throw Error(kErrRateUnsupported, "audio interface \"" + config.pcm + "\" runs at " + Hz(rate) +
                                         " Hz: it cannot deliver an analysis span of " + Hz(span) +
                                         " Hz (at most " + Hz(std::floor(MaxAnalysisSpan(rate))) +
                                         " Hz)");
  return std::make_unique<AudioInput>(config, setup, std::move(stream), std::move(env));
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
