// Capture from ALSA PCMs (libasound): an audio interface's inputs as a
// stream of float frames at the rate the interface runs at, and the list of
// capture PCMs this machine offers. CaptureStream is the seam the audio
// device reads through, so tests can put a stream of their own (or a real
// PCM with faults added) in its place.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace acqlink {

class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  virtual unsigned Rate() const = 0;  // frames per second
  virtual int Channels() const = 0;
  // Reads up to `frames` frames of Channels() values each (digital full
  // scale is 1.0) into out without waiting. Returns the frames read, 0 when
  // none are ready, or a negative errno (-EPIPE: an overrun lost frames).
  virtual long Read(float* out, long frames) = 0;
  // Restarts the capture after an error Read returned; false when it cannot.
  virtual bool Recover(int error) = 0;
};

// Opens a capture PCM by name ("hw:1", "plughw:CARD=USB,DEV=0", a name from
// the ALSA configuration) with `channels` inputs at the rate nearest to
// `preferredRate` the interface accepts. Throws acqlink::Error
// (kErrDeviceNotFound or kErrRateUnsupported) with the reason.
std::unique_ptr<CaptureStream> OpenAlsaCapture(const std::string& pcm, int channels,
                                               unsigned preferredRate = 48000);

struct CaptureDeviceInfo {
  std::string pcm;          // the name to open it by
  std::string description;  // one line
  int minInputs = 0, maxInputs = 0;
  std::vector<unsigned> rates;  // the common rates it accepts, ascending
};

// The capture PCMs ALSA lists on this machine (its hints: sound cards and
// configured PCMs that carry a hint), each opened briefly to learn its
// inputs and rates. PCMs that cannot be opened now (busy, gone) are left
// out.
std::vector<CaptureDeviceInfo> ListCaptureDevices();

// "2 inputs", "1-8 inputs"; "44100, 48000 Hz" (or "8000 to 192000 Hz"
// when it takes more than four of the common rates).
std::string InputsText(const CaptureDeviceInfo& info);
std::string RatesText(const CaptureDeviceInfo& info);

}  // namespace acqlink
