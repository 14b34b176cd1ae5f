/*
 * Opens an ALSA capture device for interleaved reading, and lists capture devices with their input
 * counts and common rates. OpenAlsaCapture settles access, sample format, channel count, rate and
 * buffer sizes in that order, then prepares and starts the device and hands the handle to
 * AlsaStream. AlsaStream converts each non-blocking read of raw frames into floats.
 * ListCaptureDevices opens each listed capture PCM briefly to probe its channel range and rates,
 * and InputsText and RatesText turn those results into short labels.
 */
#include "sim/acqlink/AlsaCapture.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sim/acqlink/acqlink.h"

namespace acqlink {

namespace {

// Probed in this ascending order, so a device's rates list is ascending too, which RatesText
// relies on for its front-to-back range.
constexpr unsigned kCommonRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                     48000, 88200, 96000, 176400, 192000};

// Lets a PcmHandle close the device whenever it leaves scope, including when Fail throws during
// set-up.
struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Owns one hw_params block, freed on scope exit, so an exception from Fail does not leak it.
struct HwParams {
  snd_pcm_hw_params_t* p = nullptr;
  HwParams() { snd_pcm_hw_params_malloc(&p); }
  ~HwParams() { snd_pcm_hw_params_free(p); }
};

// ALSA's error text is appended only for a negative err; passing 0 gives the bare reason.
[[noreturn]] void Fail(long number, const std::string& pcm, const std::string& what, int err) {
  throw Error(number, "audio interface \"" + pcm + "\": " + what +
                          (err < 0 ? std::string(": ") + snd_strerror(err) : std::string()));
}

class AlsaStream : public CaptureStream {
 public:
  AlsaStream(PcmHandle pcm, snd_pcm_format_t format, unsigned rate, int channels)
      : pcm_(std::move(pcm)), format_(format), rate_(rate), channels_(channels) {}
  unsigned Rate() const override { return rate_; }
  int Channels() const override { return channels_; }

  // The device is open with SND_PCM_NONBLOCK, so no ready data returns 0 rather than waiting.
  // Another negative value is the ALSA error for the caller to hand to Recover. raw_ is sized at 4
  // bytes per value, the widest format, and only ever grows.
  long Read(float* out, long frames) override {
    const std::size_t values = static_cast<std::size_t>(frames) * channels_;
    if (raw_.size() < values * 4) raw_.resize(values * 4);
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_.get(), raw_.data(), frames);
    if (got == -EAGAIN) return 0;
    if (got < 0) return got;
    Convert(out, static_cast<std::size_t>(got) * channels_);
    return got;
  }

  // Succeeds only if recovery and the restart both succeed, since a recovered capture is restarted
  // here as on open.
  bool Recover(int error) override {
    return snd_pcm_recover(pcm_.get(), error, 1) == 0 && snd_pcm_start(pcm_.get()) >= 0;
  }

 private:
  // Integers are divided by 2^31 or 2^15, so full scale maps to [-1, 1): an S16 value of 16384
  // gives 0.5 and -32768 gives -1.0. memcpy avoids unaligned reads from the byte buffer.
  void Convert(float* out, std::size_t values) const {
    const auto* bytes = raw_.data();
    switch (format_) {
      case SND_PCM_FORMAT_S32_LE:
        for (std::size_t i = 0; i < values; ++i) {
          std::int32_t v;
          std::memcpy(&v, bytes + 4 * i, 4);
          out[i] = static_cast<float>(v / 2147483648.0);
        }
        break;
      case SND_PCM_FORMAT_S16_LE:
        for (std::size_t i = 0; i < values; ++i) {
          std::int16_t v;
          std::memcpy(&v, bytes + 2 * i, 2);
          out[i] = static_cast<float>(v / 32768.0);
        }
        break;
      default:  // FLOAT_LE
        std::memcpy(out, bytes, values * 4);
        break;
    }
  }

  PcmHandle pcm_;
  snd_pcm_format_t format_;
  unsigned rate_;
  int channels_;
  std::vector<std::uint8_t> raw_;
};

// err takes snd_pcm_open's code; on failure the handle is null.
PcmHandle OpenPcm(const std::string& name, int& err) {
  snd_pcm_t* pcm = nullptr;
  err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  return PcmHandle(err < 0 ? nullptr : pcm);
}

}  // namespace

std::unique_ptr<CaptureStream> OpenAlsaCapture(const std::string& name, int channels,
                                               unsigned preferredRate) {
  int err = 0;
  PcmHandle pcm = OpenPcm(name, err);
  if (!pcm) Fail(kErrInputFailed, name, "cannot open it for capture", err);
  HwParams hw;
  snd_pcm_t* p = pcm.get();
  if ((err = snd_pcm_hw_params_any(p, hw.p)) < 0) Fail(kErrInputFailed, name, "no set-up", err);
  if ((err = snd_pcm_hw_params_set_access(p, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    Fail(kErrInputFailed, name, "no interleaved capture", err);
  // 32-bit integers carry 24-bit interfaces whole; 16 bits and floats next.
  snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
  // The first of these three formats that the device accepts is taken.
  for (auto f : {SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_FLOAT_LE}) {
    if (snd_pcm_hw_params_test_format(p, hw.p, f) == 0) {
      format = f;
      break;
    }
  }
  if (format == SND_PCM_FORMAT_UNKNOWN)
    Fail(kErrInputFailed, name, "offers no 16-bit, 32-bit or float samples", 0);
  snd_pcm_hw_params_set_format(p, hw.p, format);
  // On refusal the message reports the device's channel maximum instead of the ALSA error.
  if ((err = snd_pcm_hw_params_set_channels(p, hw.p, static_cast<unsigned>(channels))) < 0) {
    unsigned most = 0;
    snd_pcm_hw_params_get_channels_max(hw.p, &most);
    Fail(kErrInputFailed, name,
         "cannot capture " + std::to_string(channels) + " inputs (it has " + std::to_string(most) +
             ")",
         0);
  }
  // The device may pick a different rate; the stream reports the one actually set, so callers
  // should read Rate() and not assume preferredRate.
  unsigned rate = preferredRate;
  if ((err = snd_pcm_hw_params_set_rate_near(p, hw.p, &rate, nullptr)) < 0)
    Fail(kErrInputFailed, name, "no sample rate", err);
  // About two seconds of buffer read in 50 ms periods: the program polls
  // between blocks, and a slow block must not lose samples.
  unsigned bufferUs = 2000000, periodUs = 50000;
  // The results of these two calls are not checked, so the device may settle on other sizes.
  snd_pcm_hw_params_set_buffer_time_near(p, hw.p, &bufferUs, nullptr);
  snd_pcm_hw_params_set_period_time_near(p, hw.p, &periodUs, nullptr);
  if ((err = snd_pcm_hw_params(p, hw.p)) < 0) Fail(kErrInputFailed, name, "set-up refused", err);
  // Capture starts at once, so samples gather in the buffer before the first Read.
  if ((err = snd_pcm_prepare(p)) < 0 || (err = snd_pcm_start(p)) < 0)
    Fail(kErrInputFailed, name, "cannot start", err);
  return std::make_unique<AlsaStream>(std::move(pcm), format, rate, channels);
}

std::vector<CaptureDeviceInfo> ListCaptureDevices() {
  std::vector<CaptureDeviceInfo> list;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return list;
  for (void** h = hints; *h != nullptr; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    char* io = snd_device_name_get_hint(*h, "IOID");
    // A hint without IOID serves both directions and is kept.
    const bool capture = io == nullptr || std::strcmp(io, "Input") == 0;
    if (name != nullptr && capture && std::strcmp(name, "null") != 0) {
      CaptureDeviceInfo info;
      info.pcm = name;
      std::string d = desc != nullptr ? desc : "";
      std::replace(d.begin(), d.end(), '\n', ' ');
      info.description = d;
      int err = 0;
      PcmHandle pcm = OpenPcm(info.pcm, err);
      HwParams hw;
      // Devices that fail to open or give no set-up are left out of the list.
      if (pcm && snd_pcm_hw_params_any(pcm.get(), hw.p) >= 0) {
        unsigned lo = 0, hi = 0;
        snd_pcm_hw_params_get_channels_min(hw.p, &lo);
        snd_pcm_hw_params_get_channels_max(hw.p, &hi);
        // Counts are clamped at 64, which InputsText treats as open-ended.
        info.minInputs = static_cast<int>(std::min(lo, 64u));
        info.maxInputs = static_cast<int>(std::min(hi, 64u));
        for (unsigned r : kCommonRates)
          if (snd_pcm_hw_params_test_rate(pcm.get(), hw.p, r, 0) == 0) info.rates.push_back(r);
        list.push_back(std::move(info));
      }
    }
    // ALSA allocates the hint strings; each is freed here, null ones included.
    free(name);
    free(desc);
    free(io);
  }
  snd_device_name_free_hint(hints);
  return list;
}

std::string InputsText(const CaptureDeviceInfo& info) {
  // Min 2 with max clamped to 64 gives "2 or more inputs".
  if (info.maxInputs >= 64) return std::to_string(info.minInputs) + " or more inputs";
  if (info.minInputs == info.maxInputs)
    return std::to_string(info.maxInputs) + (info.maxInputs == 1 ? " input" : " inputs");
  return std::to_string(info.minInputs) + "-" + std::to_string(info.maxInputs) + " inputs";
}

std::string RatesText(const CaptureDeviceInfo& info) {
  // More than four rates show as a range, e.g. "8000 to 192000 Hz".
  if (info.rates.size() > 4)
    return std::to_string(info.rates.front()) + " to " + std::to_string(info.rates.back()) + " Hz";
  std::string text;
  for (unsigned r : info.rates) text += (text.empty() ? "" : ", ") + std::to_string(r);
  return text.empty() ? "no common rate" : text + " Hz";
}

}  // namespace acqlink
